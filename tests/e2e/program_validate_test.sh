#!/usr/bin/env bash
# The real program validates a file typed into the file box and pressed
# through "&Validar": the run window comes and goes, the summary tab shows
# with its verdict, and after "&Fechar" Rol.dat holds the file's scrambled
# path.
set -euo pipefail
bin=${1:?program folder}
fixture_writer=${2:?fixture writer}

. "$(dirname "$0")/x_session.sh"

scrambled=$("$fixture_writer" "$work/dados.txt")
# File mode, and a transmission program path that leaving "Configurar" refuses.
write_file_mode_config "/nowhere/transmit"
open_main_window

# The file box is the first control of the "Validar" tab after its option.
xdo key --clearmodifiers Tab Tab
xdo type --delay 5 "$work/dados.txt"
# The run window may come and go faster than a look can see it: the record
# of mapped windows tells that it came, and then only the main window is left.
watch_maps
maps_before=$(maps_seen)
xdo key --clearmodifiers alt+v
run_came_and_went() { [ "$(maps_seen)" -gt "$maps_before" ] && [ "$(shown_count "$program")" -eq 1 ]; }
wait_until run_came_and_went ||
  fail "the run window did not come and go: $(shown_windows "$program" | xargs -r -n1 xdotool getwindowname)"
kill -0 "$program" 2>/dev/null || fail "the program ended: $(cat "$work/run.log")"
# Exactly one window came (the run window): no message box.
[ "$(maps_seen)" -eq $((maps_before + 1)) ] || fail "$(($(maps_seen) - maps_before)) windows came during the run"

# The summary tab ("Resumo", the third) is the current one. Seen from outside
# through the tab strip: Ctrl+Shift+Tab twice reaches "Configurar" quietly,
# and leaving it once more shows its message about the transmission program.
focus_window "$main_window"
# Tab puts the focus on the tab strip, where Ctrl+Shift+Tab moves a tab back.
xdo key --clearmodifiers Tab
xdo key --clearmodifiers ctrl+shift+Tab ctrl+shift+Tab
# A message that came now would show that the summary was not the current
# tab. This looks for something that should not happen, so it can only
# wait a while: a slow machine makes it weaker, never wrong.
sleep 0.5
[ "$(shown_count "$program")" -eq 1 ] || fail "the summary was not the current tab (a message came early)"
xdo key --clearmodifiers ctrl+shift+Tab
message_shown() { [ "$(shown_count "$program")" -eq 2 ]; }
wait_until message_shown || fail "the summary was not the current tab (no message on leaving Configurar)"
box=$(shown_windows "$program" | grep -vx "$main_window" | head -n 1)
focus_window "$box"
xdo key Return
only_main_window() { [ "$(shown_count "$program")" -eq 1 ]; }
wait_until only_main_window || fail "the message stayed after Return"

focus_window "$main_window"
xdo key --clearmodifiers alt+f
wait_exit "$program" || fail "Alt+F did not close the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/run.log")"

# Rol.dat: the path, scrambled, one line ended by CR LF.
[ "$(cat "$work/prog/Rol.dat")" = "$scrambled"$'\r' ] || fail "Rol.dat: $(cat "$work/prog/Rol.dat")"
echo "PASS"
