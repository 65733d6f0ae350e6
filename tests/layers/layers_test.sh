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
#   includes.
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

# Qt outside the windows and the program's main.
mapfile -t found < <(for f in "${sources[@]}"; do
  case $f in tessivar/gui/* | tessivar/app/*) continue ;; esac
  grep -HnE "${include_re}(Q|q[a-z_]*\\.h>)" "$f" || true
done)
report "Qt included outside tessivar/gui and tessivar/app" "${found[@]}"

# The windows included by a core.
mapfile -t found < <(for f in "${sources[@]}"; do
  case $f in tessivar/gui/* | tessivar/app/*) continue ;; esac
  grep -HnE "${include_re}([^\">]*/)?gui/" "$f" || true
done)
report "a core includes a window" "${found[@]}"

# One window folder reaching into another.
mapfile -t found < <(for f in "${sources[@]}"; do
  case $f in tessivar/gui/mainwindow/*) continue ;; tessivar/gui/*) ;; *) continue ;; esac
  own=${f#tessivar/gui/}
  own=${own%%/*}
  { grep -HnE "${include_re}([^\">]*/)?gui/" "$f" || true; } | while IFS= read -r line; do
    target=$(sed -E 's|.*gui/([^/">]+)/.*|\1|' <<<"$line")
    case $target in "$own" | services | controls | tray) ;; *) echo "$line" ;; esac
  done
done)
report "a window folder includes another (only services, controls and tray may be shared)" "${found[@]}"

# Relative includes would step around the checks above.
mapfile -t found < <(for f in "${sources[@]}"; do grep -HnE "${include_re}\\.\\./" "$f" || true; done)
report "relative include across folders" "${found[@]}"

# User-interface calls outside the services.
ui_calls='QMessageBox|QFileDialog|QProcess|QDesktopServices|QPrintDialog|QPageSetupDialog|QPrintPreviewDialog|processEvents|QEventLoop|execvp|execlp|posix_spawn|[^_a-zA-Z]system\('
mapfile -t found < <(for f in "${sources[@]}"; do
  case $f in tessivar/gui/services/*) continue ;; esac
  grep -HnE "$ui_calls" "$f" || true
done)
report "user-interface calls outside tessivar/gui/services" "${found[@]}"

# Vector intrinsics in a header that others include.
mapfile -t found < <(for f in "${sources[@]}"; do
  case $f in *_simd.h | *.cpp) continue ;; esac
  grep -HnE "${include_re}[a-z0-9]*intrin\\.h>" "$f" || true
done)
report "intrinsics included by a header (keep them in a .cpp or a *_simd.h)" "${found[@]}"
mapfile -t found < <(for f in "${sources[@]}"; do
  case $f in *.h) grep -HnE "${include_re}[^\">]*_simd\\.h" "$f" || true ;; esac
done)
report "a *_simd.h included by a header" "${found[@]}"

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "layers kept: Qt only in the windows, no core includes a window, windows share only services, controls and tray"
