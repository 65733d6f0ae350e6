#!/usr/bin/env bash
# The program's layers, read from its includes and calls:
# - Qt is included only by the windows (tessivar/gui) and the program's main
#   (tessivar/app);
# - the cores (tessivar's other folders, common, conta, lumadex, standins,
#   tools) include nothing of the windows;
# - a window folder includes, of the other window folders, only services,
#   controls and tray; the main window, which opens the others, includes any;
# - message boxes, file and print dialogs, starting programs and running the
#   event loop by hand belong to gui/services alone: everywhere else the
#   program goes through the services, which tests replace;
# - the processor's vector intrinsics stay in .cpp files and in the *_simd.h
#   headers that only .cpp files include, out of the headers every window
#   includes;
# - the headless folders stand in the order below, each including only
#   itself and the folders under it.
# Prints each offending line and fails when any layer is crossed.
set -euo pipefail
root=${1:?source folder}
cd "$root"

failed=0
report() {  # report TITLE LINES...
  local title=$1
  shift
  [ $# -eq 0 ] && return 0
  echo "$title:"
  printf '  %s\n' "$@"
  failed=1
}

# Every source and header of the program and its libraries.
mapfile -t sources < <(find tessivar common conta lumadex standins tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'

# The files of each kind, for one search each.
cores=() windows=() outside_services=() headers=() plain_headers=()
for f in "${sources[@]}"; do
  case $f in tessivar/gui/* | tessivar/app/*) ;; *) cores+=("$f") ;; esac
  case $f in tessivar/gui/mainwindow/*) ;; tessivar/gui/*) windows+=("$f") ;; esac
  case $f in tessivar/gui/services/*) ;; *) outside_services+=("$f") ;; esac
  case $f in *_simd.h) headers+=("$f") ;; *.h) headers+=("$f") plain_headers+=("$f") ;; esac
done
matching() {  # PATTERN FILES...: the matching lines as FILE:LINE:TEXT
  local pattern=$1
  shift
  [ $# -eq 0 ] || grep -HnE "$pattern" "$@" || true
}

# Qt outside the windows and the program's main.
mapfile -t found < <(matching "${include_re}(Q|q[a-z_]*\\.h>)" "${cores[@]}")
report "Qt included outside tessivar/gui and tessivar/app" "${found[@]}"

# The windows included by a core.
mapfile -t found < <(matching "${include_re}([^\">]*/)?gui/" "${cores[@]}")
report "a core includes a window" "${found[@]}"

# One window folder reaching into another.
window_re='^tessivar/gui/([^/]+)/.*gui/([^/">]+)/'
mapfile -t found < <(matching "${include_re}([^\">]*/)?gui/" "${windows[@]}" | while IFS= read -r line; do
  [[ $line =~ $window_re ]] || continue
  case ${BASH_REMATCH[2]} in "${BASH_REMATCH[1]}" | services | controls | tray) ;; *) echo "$line" ;; esac
done)
report "a window folder includes another (only services, controls and tray may be shared)" "${found[@]}"

# Relative includes would step around the checks above.
mapfile -t found < <(matching "${include_re}\\.\\./" "${sources[@]}")
report "relative include across folders" "${found[@]}"

# User-interface calls outside the services.
ui_calls='QMessageBox|QFileDialog|QProcess|QDesktopServices|QPrintDialog|QPageSetupDialog|QPrintPreviewDialog|processEvents|QEventLoop|execvp|execlp|posix_spawn|[^_a-zA-Z]system\('
mapfile -t found < <(matching "$ui_calls" "${outside_services[@]}")
report "user-interface calls outside tessivar/gui/services" "${found[@]}"

# Vector intrinsics in a header that others include.
mapfile -t found < <(matching "${include_re}[a-z0-9]*intrin\\.h>" "${plain_headers[@]}")
report "intrinsics included by a header (keep them in a .cpp or a *_simd.h)" "${found[@]}"
mapfile -t found < <(matching "${include_re}[^\">]*_simd\\.h" "${headers[@]}")
report "a *_simd.h included by a header" "${found[@]}"

# The headless folders from the bottom up, one level a line: a folder
# includes only itself and folders of lower lines of its own stack, never one
# beside it on its line. The program and the media libraries stand apart on
# the interfaces in common: the program reaches the libraries only by loading
# them.
program_stack=(
  "common"
  "tessivar/foundation"
  "tessivar/municipalities"
  "tessivar/validation"
  "tessivar/controls tessivar/viewer tessivar/reports tessivar/mainwindow"
  "tools"
)
library_stack=(
  "common"
  "conta lumadex"
  "standins"
)
declare -A level=()  # "stack folder" -> its line, from 0 at the bottom
for stack in program library; do
  declare -n lines="${stack}_stack"
  for i in "${!lines[@]}"; do
    for folder in ${lines[$i]}; do level["$stack $folder"]=$i; done
  done
  unset -n lines
done
folder_of() {  # a source or header path -> REPLY: its headless folder, "" for the windows
  case $1 in
    tessivar/gui/* | tessivar/app/*) REPLY="" ;;
    tessivar/*) REPLY=${1#tessivar/} && REPLY="tessivar/${REPLY%%/*}" ;;
    *) REPLY=${1%%/*} ;;
  esac
}
# A header named without a folder is found beside the including file, else
# through a library's own include folder.
declare -A bare=()
for h in "${sources[@]}"; do
  case $h in *.h) folder_of "$h" && [ -n "${bare[${h##*/}]:-}" ] || bare[${h##*/}]=$REPLY ;; esac
done
included_folder() {  # including file, included name -> REPLY: the included headless folder, "" when none
  case $2 in
    io/* | codepage/* | interfaces/*) REPLY=common ;;
    medium_format/*) REPLY=lumadex ;;
    gui/* | ../*) REPLY="" ;;  # checked above
    */*) REPLY="tessivar/${2%%/*}" && [ -d "$REPLY" ] || REPLY="" ;;
    *) if [ -f "${1%/*}/$2" ]; then folder_of "$1"; else REPLY=${bare[$2]:-}; fi ;;
  esac
}
allowed() {  # from-folder, to-folder
  [ "$1" = "$2" ] && return 0
  local stack a b
  for stack in program library; do
    a=${level["$stack $1"]:-} b=${level["$stack $2"]:-}
    [ -n "$a" ] && [ -n "$b" ] && [ "$b" -lt "$a" ] && return 0
  done
  return 1
}
name_re='^([^:]*):[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">]'
mapfile -t found < <(grep -HnE "${include_re}" "${sources[@]}" | while IFS= read -r line; do
  [[ $line =~ $name_re ]] || continue
  file=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]}
  folder_of "$file"
  own=$REPLY
  [ -n "$own" ] || continue
  included_folder "$file" "$name"
  [ -z "$REPLY" ] || allowed "$own" "$REPLY" || echo "$line ($own includes $REPLY)"
done)
report "a headless folder includes one that is not under it (see the order in tests/layers/layers_test.sh)" "${found[@]}"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "layers kept: Qt only in the windows, no core includes a window, windows share only services, controls and tray, headless folders include only those under them"
