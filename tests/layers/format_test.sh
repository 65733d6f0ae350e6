#!/usr/bin/env bash
# Every source keeps the style written in .clang-format: prints each file
# that clang-format would change and fails when there is one. Skipped (exit
# 77) when clang-format is not installed; CLANG_FORMAT names another one.
set -euo pipefail
root=${1:?source folder}
cd "$root"

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null 2>&1; then
  echo "skipped: $format is not installed, the sources' format is not checked"
  exit 77
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
find tessivar common conta lumadex standins tools tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -n 40 -P 4 "$format" --dry-run >"$out" 2>&1 || {
  cat "$out"
  echo "$format failed"
  exit 1
}
mapfile -t drifted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' "$out" | sort -u)
if [ ${#drifted[@]} -ne 0 ]; then
  echo "not in the style of .clang-format (run clang-format -i on them):"
  printf '  %s\n' "${drifted[@]}"
  exit 1
fi
echo "every source in the style of .clang-format ($("$format" --version | sed 's/.*version \([0-9.]*\).*/\1/'))"
