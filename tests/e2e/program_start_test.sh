#!/usr/bin/env bash
# The real program under a real X server: it starts and shows "Tessivar", a
# second instance refuses with its message and leaves, Alt+F ("&Fechar")
# closes the first, which saves its settings. Without a display the program
# says so in one line and exits non-zero.
set -euo pipefail
bin=${1:?program folder}

work=$(mktemp -d /tmp/tessivar-e2e-XXXXXX)
xvfb_pid=
cleanup() {
  pkill -P $$ 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# Under the sanitizers, what system libraries keep until the end is not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A copy of the program folder, so the test's settings stay its own.
mkdir "$work/prog"
cp "$bin/tessivar" "$bin"/lib*.so "$work/prog/"

# No display at all: one clear line, a non-zero exit.
set +e
no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/prog/tessivar" 2>&1)
status=$?
set -e
[ "$status" -ne 0 ] || fail "started without a display"
[ "$(printf '%s\n' "$no_display" | wc -l)" -eq 1 ] || fail "more than one line without a display: $no_display"
case "$no_display" in *display*) ;; *) fail "unclear message without a display: $no_display" ;; esac

# Our own X server on a free display number.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

wait_window() {  # pid name: the id of that process's window with that name
  local pid=$1 name=$2 id
  for _ in $(seq 1 200); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$name\$" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

"$work/prog/tessivar" >"$work/first.log" 2>&1 &
first=$!
main_window=$(wait_window "$first" Tessivar) || fail "no window \"Tessivar\": $(cat "$work/first.log")"
[ -f "$work/prog/Config.ini" ] || fail "no Config.ini after the first start"

# The second instance shows its message in a box titled "Tessivar" and
# leaves once it is answered, without touching the settings.
before=$(md5sum "$work/prog/Config.ini")
"$work/prog/tessivar" >"$work/second.log" 2>&1 &
second=$!
box=$(wait_window "$second" Tessivar) || fail "the second instance showed nothing: $(cat "$work/second.log")"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq 1 100); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second" 2>/dev/null && fail "the second instance did not leave"
wait "$second" || fail "the second instance failed: $(cat "$work/second.log")"
kill -0 "$first" 2>/dev/null || fail "the first instance ended too"
[ "$(md5sum "$work/prog/Config.ini")" = "$before" ] || fail "the second instance changed the settings"

# Alt+F presses "&Fechar": the settings are saved and the program ends.
xdotool windowfocus --sync "$main_window" 2>/dev/null || xdotool windowactivate --sync "$main_window" 2>/dev/null || true
xdotool key --clearmodifiers alt+f
for _ in $(seq 1 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "Alt+F did not close the program"
wait "$first" || fail "the program ended with an error: $(cat "$work/first.log")"
config=$(tr -d '\r' <"$work/prog/Config.ini")
expected='[PATH]
FilePath=
[CRITICAS]
Num=3000
[LISTAR]
Opcao=ERROS
[UF CONTRIB]
Value = RS
[TIPO VALIDACAO]
Value=0'
[ "$config" = "$expected" ] || fail "saved settings differ: $config"
echo "PASS"
