#!/usr/bin/env bash
# Message boxes, file and print dialogs, starting programs and running the
# event loop by hand belong to the windows' services folder alone: everywhere
# else the program goes through the services, which tests replace.
set -euo pipefail
root=${1:?source folder}
pattern='QMessageBox|QFileDialog|QProcess|QDesktopServices|QPrintDialog|QPageSetupDialog|QPrintPreviewDialog|processEvents|QEventLoop|execvp|execlp|posix_spawn|[^_a-zA-Z]system\('
found=$(grep -rnE "$pattern" "$root/tessivar" "$root/lumadex" "$root/conta" "$root/standins" \
  --include='*.cpp' --include='*.h' | grep -v "^$root/tessivar/gui/services/" || true)
if [ -n "$found" ]; then
  echo "user-interface calls outside tessivar/gui/services:"
  echo "$found"
  exit 1
fi
echo "user-interface calls only in tessivar/gui/services"
