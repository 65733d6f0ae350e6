# Shared by the end-to-end tests: a work folder with a copy of the program
# folder, our own Xvfb on a free display, and a wait for a window.
# Sourced with the program folder as $bin.
work=$(mktemp -d /tmp/tessivar-e2e-XXXXXX)
xvfb_pid=
cleanup() {
  pkill -P $$ 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A command that fails outside a check says where, instead of ending quietly.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR
fail() {
  echo "FAIL: $*"
  exit 1
}

# Under the sanitizers, what system libraries keep until the end is not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A runtime folder of the test's own: the single-instance lock goes there.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

# A copy of the program folder, so the test's settings stay its own.
mkdir "$work/prog"
cp "$bin/tessivar" "$bin"/lib*.so "$work/prog/"

start_x() {
  exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
  xvfb_pid=$!
  read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$display"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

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

wait_exit() {  # pid: true once it has ended (up to 10 s)
  for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

focus_window() {  # id: gives it the keyboard focus and waits until it has it
  for _ in $(seq 1 50); do
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowactivate --sync "$1" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 0
}

shown_windows() {  # pid: the ids of its visible windows
  xdotool search --all --onlyvisible --pid "$1" --name '.' 2>/dev/null || true
}
