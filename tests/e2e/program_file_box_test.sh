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
write_file_mode_config ""
open_main_window

message_shown() { [ "$(shown_count "$program")" -eq 2 ]; }
only_main_window() { [ "$(shown_count "$program")" -eq 1 ]; }

# The file box is the first control of the "Validar" tab after its option.
xdo key --clearmodifiers Tab Tab
xdo type --delay 5 "$work/nada.txt"
xdo key --clearmodifiers Tab
wait_until message_shown || fail "no message when Tab left the box with a missing file"
box=$(shown_windows "$program" | grep -vx "$main_window" | head -n 1)
focus_window "$box"
xdo key Return
wait_until only_main_window || fail "the message did not go"

# The focus came back to the box: its text is replaced by an existing file,
# and leaving it shows nothing. This looks for something that should not
# happen, so it can only wait a while: a slow machine makes it weaker,
# never wrong.
focus_window "$main_window"
xdo key --clearmodifiers ctrl+a
xdo type --delay 5 "$work/dados.txt"
xdo key --clearmodifiers Tab
sleep 0.5
only_main_window || fail "a message for an existing file"

focus_window "$main_window"
xdo key --clearmodifiers alt+f
wait_exit "$program" || fail "Alt+F did not close the program"
wait "$program" || fail "the program ended with an error: $(cat "$work/run.log")"
echo "PASS"
