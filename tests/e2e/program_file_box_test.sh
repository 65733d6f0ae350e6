#!/usr/bin/env bash
# The real program under a real X server: a path typed into the file box
# is checked when the focus leaves the box. A missing file gives its message
# on Tab; an existing one gives none and is not checked again when the box
# is left a second time.
set -euo pipefail
bin=${1:?program folder}
fixture_writer=${2:?fixture writer}

. "$(dirname "$0")/x_session.sh"

"$fixture_writer" "$work/dados.txt" >/dev/null
printf '[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = TUDO\r\n[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n' \
  >"$work/prog/Config.ini"

start_x
"$work/prog/tessivar" >"$work/run.log" 2>&1 &
program=$!
main_window=$(wait_window "$program" Tessivar) || fail "no window \"Tessivar\": $(cat "$work/run.log")"
focus_window "$main_window"

other_window() {  # the first shown window besides the main one, waited for
  local box=
  for _ in $(seq 1 50); do
    box=$(shown_windows "$program" | grep -vx "$main_window" | head -n 1 || true)
    [ -n "$box" ] && { echo "$box"; return 0; }
    sleep 0.1
  done
  return 1
}

# The file box is the first control of the "Validar" tab after its option.
xdotool key --clearmodifiers Tab Tab
xdotool type --delay 5 "$work/nada.txt"
xdotool key --clearmodifiers Tab
box=$(other_window) || fail "no message when Tab left the box with a missing file"
focus_window "$box"
xdotool key Return
for _ in $(seq 1 50); do [ "$(shown_windows "$program" | wc -l)" -eq 1 ] && break; sleep 0.1; done
[ "$(shown_windows "$program" | wc -l)" -eq 1 ] || fail "the message did not go"

# The focus came back to the box: its text is replaced by an existing file,
# and leaving it shows nothing.
focus_window "$main_window"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$work/dados.txt"
xdotool key --clearmodifiers Tab
sleep 0.5
[ "$(shown_windows "$program" | wc -l)" -eq 1 ] || fail "a message for an existing file"

focus_window "$main_window"
xdotool key --clearmodifiers alt+f
wait_exit "$program" || fail "Alt+F did not close the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/run.log")"
echo "PASS"
