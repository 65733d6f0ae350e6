#!/usr/bin/env bash
# The real program under a real X server: it starts and shows "Tessivar"
# without loading the print support, a second instance refuses with its
# message and leaves, Alt+F ("&Fechar") closes the first, which saves its
# settings and removes its lock. Without a display the program says so in
# one line and exits non-zero.
set -euo pipefail
bin=${1:?program folder}

. "$(dirname "$0")/x_session.sh"

# No display at all: one clear line, a non-zero exit.
status=0
no_display=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/prog/tessivar" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "started without a display"
[ "$(printf '%s\n' "$no_display" | wc -l)" -eq 1 ] || fail "more than one line without a display: $no_display"
case "$no_display" in *display*) ;; *) fail "unclear message without a display: $no_display" ;; esac

start_x

start_program "$work/first.log" Tessivar || fail "no window \"Tessivar\": $(cat "$work/first.log")"
first=$started
main_window=$shown
[ -f "$work/prog/Config.ini" ] || fail "no Config.ini after the first start"
# The lock files the first instance holds, one in each of the user's own
# folders that serves, never in one the environment names.
locks=()
for fd in /proc/"$first"/fd/*; do
  case "$(readlink "$fd" || true)" in */tessivar-*.lock) locks+=("$(readlink "$fd")") ;; esac
done
[ "${#locks[@]}" -gt 0 ] || fail "the first instance holds no lock file"
for lock in "${locks[@]}"; do
  case "$lock" in "$XDG_RUNTIME_DIR"/*) fail "the lock follows the environment: $lock" ;; esac
done
# What only printing needs is loaded when the user prints, not at the start.
if grep -q libQt6PrintSupport "/proc/$first/maps"; then fail "the print support was loaded at the start"; fi

# The second instance shows its message in a box titled "Tessivar" and
# leaves once it is answered, without touching the settings.
before=$(md5sum "$work/prog/Config.ini")
start_program "$work/second.log" Tessivar || fail "the second instance showed nothing: $(cat "$work/second.log")"
second=$started
box=$shown
focus_window "$box"
xdo key Return
wait_exit "$second" || fail "the second instance did not leave"
wait "$second" || fail "the second instance failed: $(cat "$work/second.log")"
kill -0 "$first" 2>/dev/null || fail "the first instance ended too"
[ "$(md5sum "$work/prog/Config.ini")" = "$before" ] || fail "the second instance changed the settings"

# Alt+F presses "&Fechar": the program ends; the user changed no setting,
# so the file stays as the first start wrote it.
focus_window "$main_window"
xdo key --clearmodifiers alt+f
wait_exit "$first" || fail "Alt+F did not close the program"
wait "$first" || fail "the program ended with an error: $(cat "$work/first.log")"
config=$(tr -d '\r' <"$work/prog/Config.ini")
expected='[PATH]
FilePath = 
[CRITICAS]
Num = 3000
[LISTAR]
Opcao = TUDO
[UF CONTRIB]
Value = RS
[TIPO VALIDACAO]
Value = 0'
[ "$config" = "$expected" ] || fail "saved settings differ: $config"
# The lock files went with the program, and nothing was left in the runtime
# folder.
for lock in "${locks[@]}"; do
  [ ! -e "$lock" ] || fail "the lock file stayed: $lock"
done
[ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "left in the runtime folder: $(ls -A "$XDG_RUNTIME_DIR")"
echo "PASS"
