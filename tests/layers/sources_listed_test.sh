#!/usr/bin/env bash
# The build names its sources one by one, so a file left out of its folder's
# CMakeLists.txt would never be compiled (a test file would never run): every
# .cpp must be named in the nearest CMakeLists.txt above it, and every folder
# with a CMakeLists.txt in the nearest one above that folder.
set -euo pipefail
root=${1:?source folder}
cd "$root"

nearest_list() {  # folder: the nearest folder at or above it with a CMakeLists.txt
  local dir=$1
  while [ ! -f "$dir/CMakeLists.txt" ]; do dir=$(dirname "$dir"); done
  echo "$dir"
}

missing=()
while IFS= read -r src; do
  list=$(nearest_list "$(dirname "$src")")
  grep -qwF "${src#"$list"/}" "$list/CMakeLists.txt" || missing+=("$src (not named in $list/CMakeLists.txt)")
done < <(find tessivar common conta lumadex standins tools tests bench fuzz -name '*.cpp' | sort)
while IFS= read -r cm; do
  dir=$(dirname "$cm")
  list=$(nearest_list "$(dirname "$dir")")
  grep -qwF "${dir#"$list"/}" "$list/CMakeLists.txt" || missing+=("$dir (not added by $list/CMakeLists.txt)")
done < <(find tessivar common conta lumadex standins tools tests bench fuzz -mindepth 1 -name CMakeLists.txt | sort)

if [ ${#missing[@]} -ne 0 ]; then
  echo "left out of the build:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "every source and every folder is named in the build"
