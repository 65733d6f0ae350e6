#!/usr/bin/env bash
# A local check, not run by CI: the window tests and the end-to-end tests,
# round after round, with every core kept busy by low-priority loops, so that
# a test that leans on timing shows itself. Prints one line per failure and
# the failure count per test at the end; the logs of failures stay in the
# folder it names.
#   tests/e2e/repeat_under_load.sh [build folder] [rounds]
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
rounds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
logs=$(mktemp -d /tmp/tessivar-load-XXXXXX)

busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null; done
  busy=()
}
trap stop_busy EXIT
for _ in $(seq 1 "$(nproc)"); do
  nice -n 19 bash -c 'while :; do :; done' &
  busy+=("$!")
done

export QT_QPA_PLATFORM=offscreen
programs=(controls_test export_window_test main_window_road_test main_window_test midias_tab_test
          record_viewer_window_test report_window_test results_tabs_test run_window_test shown_values_test
          main_window_events_test text_fit_test desktop_services_test)
for p in "$build"/bin/*_window_*test; do
  name=$(basename "$p")
  [[ " ${programs[*]} " == *" $name "* ]] || programs+=("$name")
done

declare -A failures
restarts=0
run() {  # name command...
  local name=$1 round=$2
  shift 2
  if ! "$@" >"$logs/$name.$round.log" 2>&1; then
    failures[$name]=$((${failures[$name]:-0} + 1))
    echo "round $round: $name failed ($logs/$name.$round.log)"
  else
    # A program started again after a refused display connection passes,
    # but is counted.
    if grep -q "starting it again" "$logs/$name.$round.log"; then
      restarts=$((restarts + $(grep -c "starting it again" "$logs/$name.$round.log")))
      echo "round $round: $name started the program again"
    fi
    rm -f "$logs/$name.$round.log"
  fi
}

for round in $(seq 1 "$rounds"); do
  for p in "${programs[@]}"; do
    [ -x "$build/bin/$p" ] && run "$p" "$round" "$build/bin/$p"
  done
  run ProgramStartsRefusesASecondInstanceAndSaves "$round" "$here/program_start_test.sh" "$build/bin"
  run ProgramValidatesATypedFile "$round" "$here/program_validate_test.sh" "$build/bin" \
      "$build/tests/e2e/e2e_fixture"
  run ProgramChecksTheFileBoxWhenLeft "$round" "$here/program_file_box_test.sh" "$build/bin" \
      "$build/tests/e2e/e2e_fixture"
done

echo "rounds: $rounds, failures per test:"
total=0
for name in "${!failures[@]}"; do
  echo "  $name: ${failures[$name]}"
  total=$((total + failures[$name]))
done
echo "total failures: $total, programs started again: $restarts (logs in $logs)"
[ "$total" -eq 0 ]
