# Shared by the end-to-end tests: a work folder with a copy of the program
# folder, our own Xvfb on a free display, and waits for what the program
# shows. Every wait is for a condition, bounded by a limit generous enough
# for a machine whose cores are all busy.
# Sourced with the program folder as $bin.
work=$(mktemp -d /tmp/tessivar-e2e-XXXXXX)
xvfb_pid=
bus_pid=
cleanup() {
  pkill -P $$ 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A command that fails outside a check says where, instead of ending quietly.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR
fail() {
  echo "FAIL: $*"
  [ -n "$xvfb_pid" ] && x_state
  exit 1
}

# The limit of every wait, in seconds.
limit=${TESSIVAR_E2E_LIMIT:-60}

# Under the sanitizers, what system libraries keep until the end is not ours.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# A runtime folder of the test's own, as a desktop session has one (the
# single-instance lock does not follow it).
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

# A session message bus of the test's own, as a desktop has one. Without
# any, the bus library forks at every start to look for one; under the
# sanitizers that child can hang in the allocator, whose lock another
# thread held at the fork, and the program with it. Nothing is activated
# on it: what the toolkit asks about is answered as unknown.
cat >"$work/bus.conf" <<EOF
<busconfig>
  <type>session</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
exec 4< <(exec dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 2>"$work/bus.log")
bus_pid=$!
read -r -t "$limit" DBUS_SESSION_BUS_ADDRESS <&4 || fail "no session bus: $(cat "$work/bus.log")"
export DBUS_SESSION_BUS_ADDRESS

# A copy of the program folder, so the test's settings stay its own.
mkdir "$work/prog"
cp "$bin/tessivar" "$bin"/lib*.so "$work/prog/"

wait_until() {  # command...: true once the command succeeds, false after the limit
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

x_answers() { xdpyinfo >/dev/null 2>&1; }
x_state() {  # what a failure report needs to know about the server
  if kill -0 "$xvfb_pid" 2>/dev/null; then echo "Xvfb $xvfb_pid on $DISPLAY is running"
  else echo "Xvfb $xvfb_pid on ${DISPLAY:-?} has ended"; fi
  x_answers && echo "$DISPLAY answers" || echo "$DISPLAY does not answer"
  cat "$work/xvfb.log" 2>/dev/null | tail -n 5
}

start_x() {
  # A server that got a display but does not answer on it is replaced.
  for _ in 1 2 3; do
    exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
    xvfb_pid=$!
    local display=
    read -r -t "$limit" display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$display"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    if wait_until x_answers; then return 0; fi
    echo "Xvfb on $DISPLAY does not answer, starting another"
    kill "$xvfb_pid" 2>/dev/null || true
    exec 3<&-
  done
  fail "no X server answers"
}

window_of() {  # pid name: prints the id of that process's shown window with that name
  local id
  id=$(xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null | tail -n 1 || true)
  [ -n "$id" ] && echo "$id"
}

ended() { ! kill -0 "$1" 2>/dev/null; }

wait_window() {  # pid name: the id of that process's window with that name, once shown
  local deadline=$((SECONDS + limit))
  until window_of "$1" "$2"; do
    ended "$1" && return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

wait_exit() { wait_until ended "$1"; }  # pid: true once it has ended

# Where each thread of a process stands: its stacks through gdb where it is
# installed, else what each thread waits in.
stacks_of() {  # pid
  if command -v gdb >/dev/null; then
    timeout 60 gdb -p "$1" -batch -ex 'thread apply all bt' </dev/null 2>/dev/null | grep -E '^(Thread|#)' || true
  else
    local t
    for t in /proc/"$1"/task/*; do echo "  thread $(cat "$t/comm" 2>/dev/null): $(cat "$t/wchan" 2>/dev/null)"; done
  fi
}

# What a report needs when a running program has not shown what was awaited:
# the windows it has, and where each of its threads stands, and each of its
# children's: a child it waits for (one a library forked, say) may be what
# is stuck.
describe_program() {  # pid
  echo "program $1 is running; its windows:"
  local w c
  for w in $(xdotool search --all --pid "$1" --name '.' 2>/dev/null); do
    echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\" $(xwininfo -id "$w" 2>/dev/null | sed -n 's/^ *Map State: *//p')"
  done
  echo "its threads:"
  stacks_of "$1"
  for c in $(pgrep -P "$1"); do
    echo "its child $c ($(cat "/proc/$c/comm" 2>/dev/null)):"
    stacks_of "$c"
  done
}

# Starts the program with its output in a log and waits for its window of
# that name: sets $started (the pid) and $shown (the window id). While other
# X servers start on the machine, a program's connection to a display that
# answers is now and then refused, sometimes several times in a row; the
# program then ends at once with Qt's "could not connect to display" and is
# started again until it connects, within the limit.
start_program() {  # log name
  local log=$1 name=$2 attempt=0 deadline=$((SECONDS + limit))
  while :; do
    attempt=$((attempt + 1))
    "$work/prog/tessivar" >"$log" 2>&1 &
    started=$!
    if shown=$(wait_window "$started" "$name"); then return 0; fi
    if ! ended "$started"; then
      describe_program "$started"
      return 1
    fi
    grep -q "could not connect to display" "$log" && x_answers || return 1
    { wait "$started"; } 2>/dev/null || true
    [ "$SECONDS" -lt "$deadline" ] || return 1
    echo "attempt $attempt: the program could not connect to $DISPLAY, which answers; starting it again"
  done
}

# xdotool for input: a connection that the display refuses (as happens while
# other X servers start on the machine) has sent nothing, so it is tried
# again; any other failure stands.
xdo() {
  local out deadline=$((SECONDS + limit))
  while :; do
    if out=$(xdotool "$@" 2>&1); then
      [ -z "$out" ] || echo "$out"
      return 0
    fi
    case "$out" in *"Can't open display"*) [ "$SECONDS" -lt "$deadline" ] && continue ;; esac
    break
  done
  echo "$out" >&2
  return 1
}

has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
take_focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowactivate --sync "$1" 2>/dev/null || true
  has_focus "$1"
}
focus_window() {  # id: gives it the keyboard focus and waits until it has it
  wait_until take_focus "$1" || fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) never got the focus"
}

shown_windows() {  # pid: the ids of its visible windows
  xdotool search --all --onlyvisible --pid "$1" --name '.' 2>/dev/null || true
}
shown_count() { shown_windows "$1" | wc -l; }

# Records every top-level window mapped on the display from now on; the
# program's transient windows can come and go faster than a look sees them.
watch_maps() {
  # Listening once it reports a message of ours to the root window; started
  # again if its connection was refused.
  viewport_reported() {
    xdotool set_desktop_viewport 0 0 2>/dev/null
    grep -q '^ClientMessage' "$work/maps.log" || { ended "$xev_pid" && return 0; return 1; }
  }
  for _ in 1 2 3; do
    xev -root -event substructure >"$work/maps.log" 2>/dev/null &
    xev_pid=$!
    wait_until viewport_reported || fail "xev did not start"
    ended "$xev_pid" || return 0
  done
  fail "xev could not connect to $DISPLAY"
}
maps_seen() { grep -c '^MapNotify' "$work/maps.log" 2>/dev/null || true; }

# A "Config.ini" in file mode with the transmission program path given.
write_file_mode_config() {  # transmission program path
  printf '[PATH]\r\nFilePath = %s\r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = TUDO\r\n[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n' \
    "$1" >"$work/prog/Config.ini"
}

# Our own X server and the program on it, its main window focused: sets
# $program (its pid) and $main_window (the window's id).
open_main_window() {
  start_x
  start_program "$work/run.log" Tessivar || fail "no window \"Tessivar\": $(cat "$work/run.log")"
  program=$started
  main_window=$shown
  focus_window "$main_window"
}
