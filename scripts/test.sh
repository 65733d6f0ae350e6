#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a
# normal build and under AddressSanitizer and UndefinedBehaviorSanitizer.
# The tests of the record pass, whose line count runs on a thread of its
# own, run a third time under ThreadSanitizer.
# Then builds the fuzz targets with clang and runs each for a fixed number
# of inputs. The benchmarks are built with the normal build (run them with
# scripts/bench.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" | tee build/ctest.log

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSIVAR_SANITIZE=ON -DTESSIVAR_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" | tee build-asan/ctest.log

echo "== ThreadSanitizer: the record pass and its counting thread"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIVAR_GUI=OFF -DTESSIVAR_BENCH=OFF \
  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
tsan_tests=(record_pass_fast_paths_tests validation_tests critique_rules_tests row_count_test line_reader_test)
cmake --build build-tsan -j "$jobs" --target "${tsan_tests[@]}"
for t in "${tsan_tests[@]}"; do
  echo "-- $t"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "build-tsan/bin/$t" --gtest_brief=1
done

echo "== fuzz targets"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSIVAR_FUZZ=ON -DTESSIVAR_GUI=OFF -DTESSIVAR_TESTS=OFF -DTESSIVAR_BENCH=OFF
cmake --build build-fuzz -j "$jobs"
fuzz_runs=${FUZZ_RUNS:-20000}
shopt -s nullglob
for target in build-fuzz/bin/fuzz_*; do
  name=$(basename "$target")
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  runs=$fuzz_runs
  # Two whole validations an input: half the inputs in about the same time.
  [ "$name" = fuzz_fast_paths ] && runs=$((fuzz_runs / 2))
  echo "-- $name: $runs runs"
  "$target" -runs="$runs" -seed=1 -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$work" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"
    echo "$name failed"
    rm -rf "$work" "$work.log"
    exit 1
  }
  tail -n 2 "$work.log"
  rm -rf "$work" "$work.log"
done
passed=0
for log in build/ctest.log build-asan/ctest.log; do
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  passed=$((passed + ${n:-0}))
done
echo "tests: $passed passed, 0 failed"
