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
printf '[PATH]\r\nFilePath = /nowhere/transmit\r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = TUDO\r\n[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n' \
  >"$work/prog/Config.ini"

start_x
"$work/prog/tessivar" >"$work/run.log" 2>&1 &
program=$!
main_window=$(wait_window "$program" Tessivar) || fail "no window \"Tessivar\": $(cat "$work/run.log")"
focus_window "$main_window"

# The file box is the first control of the "Validar" tab after its option.
xdotool key --clearmodifiers Tab Tab
xdotool type --delay 5 "$work/dados.txt"
xdotool key --clearmodifiers alt+v
# The run window may come and go faster than it can be seen: wait a while
# for it, then until it is gone.
run_shown() { xdotool search --all --onlyvisible --pid "$program" --name "^Validando Arquivo\$" >/dev/null 2>&1; }
for _ in $(seq 1 30); do run_shown && break; sleep 0.1; done
for _ in $(seq 1 100); do run_shown || break; sleep 0.1; done
run_shown && fail "the run window did not close"
kill -0 "$program" 2>/dev/null || fail "the program ended: $(cat "$work/run.log")"
# No message box: the main window is the only one shown.
windows=$(shown_windows "$program" | wc -l)
[ "$windows" -eq 1 ] || fail "$windows windows shown after the run: $(shown_windows "$program" | xargs -r -n1 xdotool getwindowname)"

# The summary tab ("Resumo", the third) is the current one. Seen from outside
# through the tab strip: Ctrl+Shift+Tab twice reaches "Configurar" quietly,
# and leaving it once more shows its message about the transmission program.
focus_window "$main_window"
# Tab puts the focus on the tab strip, where Ctrl+Shift+Tab moves a tab back.
xdotool key --clearmodifiers Tab
xdotool key --clearmodifiers ctrl+shift+Tab ctrl+shift+Tab
sleep 0.5
[ "$(shown_windows "$program" | wc -l)" -eq 1 ] || fail "the summary was not the current tab (a message came early)"
xdotool key --clearmodifiers ctrl+shift+Tab
box=
for _ in $(seq 1 50); do
  box=$(shown_windows "$program" | grep -vx "$main_window" | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "the summary was not the current tab (no message on leaving Configurar)"
focus_window "$box"
xdotool key Return
for _ in $(seq 1 50); do [ "$(shown_windows "$program" | wc -l)" -eq 1 ] && break; sleep 0.1; done

focus_window "$main_window"
xdotool key --clearmodifiers alt+f
wait_exit "$program" || fail "Alt+F did not close the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/run.log")"

# Rol.dat: the path, scrambled, one line ended by CR LF.
[ "$(cat "$work/prog/Rol.dat")" = "$scrambled"$'\r' ] || fail "Rol.dat: $(cat "$work/prog/Rol.dat")"
echo "PASS"
