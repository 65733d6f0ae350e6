#!/usr/bin/env bash
# Branch coverage of the validation engine, the foundation's record checks
# and the media reader, to find rule branches that no test reaches. A local
# aid, not part of CI: it builds its own tree (build-coverage) with gcov
# instrumentation, runs the tests, and writes
#   build-coverage/coverage/summary.txt   lines and branches per source file
#   build-coverage/coverage/untaken.txt   every source line with a branch never taken
# Usage: scripts/coverage.sh [ctest -R regex]   (default: every test)
#        scripts/coverage.sh --report              (the report of the last run again)
# JOBS sets the parallelism (default 4); COVERAGE_GUI=ON also builds and runs
# the window tests (they drive the same engine).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-4}
build=build-coverage
out=$build/coverage
regex=${1:-}
report_only=false
if [ "$regex" = "--report" ]; then
  report_only=true
  regex=
fi

if ! $report_only; then
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" \
  -DCMAKE_C_FLAGS="--coverage -O0" -DCMAKE_CXX_FLAGS="--coverage -O0" \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage \
  -DTESSIVAR_BENCH=OFF -DTESSIVAR_GUI="${COVERAGE_GUI:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs"

# Counts from an earlier run would add up with this one's.
find "$build" -name '*.gcda' -delete
export QT_QPA_PLATFORM=offscreen
ctest_args=(--test-dir "$build" -j "$jobs")
[ -n "$regex" ] && ctest_args+=(-R "$regex")
ctest "${ctest_args[@]}" >"$build/coverage-ctest.log" 2>&1 || echo "some tests failed; see $build/coverage-ctest.log"
fi

rm -rf "$out"
mkdir -p "$out/gcov"
# The libraries' own objects: the engine, the foundation and the media reader.
mapfile -t objects < <(find "$build" -name '*.gcda' \
  \( -path '*tessivar_validation.dir*' -o -path '*tessivar_foundation.dir*' \
     -o -path '*Lumadex.dir*' -o -path '*lumadex_medium_format.dir*' \) | sort)
if [ ${#objects[@]} -eq 0 ]; then
  echo "no coverage data was written" >&2
  exit 1
fi
(
  # Sources are named relative to the build folder.
  cd "$build"
  for gcda in "${objects[@]}"; do
    # -l keeps a header's counts apart per including source; -p keeps paths.
    gcov -b -c -l -p -o "$root/$(dirname "$gcda")" "$root/$gcda" >/dev/null 2>&1 || true
  done
  mv -- *.gcov "$root/$out/gcov/" 2>/dev/null || true
)

# Only the sources under study: tessivar/validation, the foundation's record
# checks, lumadex.
wanted='^\^#(tessivar#validation#|tessivar#foundation#(date_checks|cnpj_cpf_checks|line_reader|row_count|ascii_text)|lumadex#)'
: >"$out/summary.txt"
: >"$out/untaken.txt"
for f in $(ls "$out/gcov" | sort); do
  # The part after "##" names the source; before it, the object that used it.
  src=${f##*##}
  grep -qE "$wanted" <<<"$src" || continue
  obj=${f%%##*}
  obj=${obj##*#}
  name="${src#^#}"
  name="${name%.gcov} (${obj%.gcda})"
  awk -v file="$name" -v summary="$out/summary.txt" -v untaken="$out/untaken.txt" '
    function flush() {
      if (pending != "") print pending >> untaken
      pending = ""
    }
    /^ *[-#=0-9]+\*?: *[0-9]+:/ {
      flush()
      split($0, part, ":")
      count = part[1]; gsub(/ /, "", count)
      lineno = part[2]; gsub(/ /, "", lineno)
      text = substr($0, index($0, part[3]))
      if (lineno == 0) next
      if (count != "-") { lines++; if (count !~ /^#+$/ && count !~ /^=+$/) hit++ }
      current = lineno ": " text
      next
    }
    # Branches into exception handling come from the compiler, not the rules.
    /^branch +[0-9]+.*\(throw\)/ { next }
    /^branch +[0-9]+/ {
      branches++
      if ($0 ~ /taken [1-9]/) taken++
      else if (pending == "") pending = file "  line " current
      next
    }
    END {
      flush()
      printf "%-90s lines %5d/%-5d branches %5d/%-5d\n", file, hit, lines, taken, branches >> summary
    }' "$out/gcov/$f"
done
echo "lines and branches per file: $out/summary.txt"
echo "lines with a branch never taken ($(wc -l <"$out/untaken.txt")): $out/untaken.txt"
