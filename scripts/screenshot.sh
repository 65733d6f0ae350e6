#!/usr/bin/env bash
# Makes docs/main-window.png, the README's picture of the main window: the
# real program, started on a private Xvfb, validates a small data file with
# four faults and shows its "Críticas" tab with one critique chosen and its
# line below it.
#
#   scripts/screenshot.sh [PNG]
#
# Builds the program when it is missing (as scripts/run.sh does). The X
# window dump and its conversion to PNG come from x11-apps and netpbm, which
# only this script needs: it installs them when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/main-window.png}

scripts/install-deps.sh
need=()
command -v xwd >/dev/null || need+=(x11-apps)
command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null || need+=(netpbm)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "Installing: ${need[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
if [ ! -x build/bin/tessivar ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --target tessivar
fi

work=$(mktemp -d /tmp/tessivar-shot-XXXXXX)
xvfb_pid= program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "screenshot.sh: $*" >&2
  exit 1
}

# A program folder of its own, so that its settings and recent lists are not
# the user's: one file to validate, all critiques listed.
mkdir "$work/prog" "$work/run"
chmod 700 "$work/run"
cp build/bin/tessivar build/bin/lib*.so "$work/prog/"
printf '[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = TUDO\r\n[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n' \
  >"$work/prog/Config.ini"

# rec TYPE COLUMN TEXT ...: a record of 126 characters, the texts placed at
# their 1-based columns, ended by CR LF.
rec() {
  local line col text
  line=$(printf '%-126s' "$1")
  shift
  while [ $# -gt 0 ]; do
    col=$1 text=$2
    shift 2
    line="${line:0:col-1}${text}${line:col-1+${#text}}"
  done
  printf '%s\r\n' "$line"
}
# r65 DATE DOCUMENT NATURE AMOUNT: one card operation.
r65() {
  rec 65 3 11444777000161 31 "$1" 39 "$(printf '%018d' "$2")" 57 "$3" 58 1 59 "$4" \
    72 01 74 0000000001 84 01001000 92 PDV00001 104 SP 106 3550308
}
# An amount with a letter in it, an impossible date, an amount of zero, and
# so a monthly total that does not add up.
{
  rec 10 3 11222333000181 17 110042490114 31 "ADMINISTRADORA TESTE" 64 02 66 "SAO PAULO" 96 SP \
    98 0000000000 108 20260101 116 20260131 124 2 125 4 126 1
  rec 11 3 "RUA DAS FLORES" 37 00123 64 CENTRO 79 01001000 87 "FULANO DE TAL" 115 001133334444
  r65 20260115 123 1 0000000010000
  r65 20260116 124 2 00000002O0000
  r65 20260145 125 2 0000000000000
  rec 66 3 11444777000161 31 202601 37 "$(printf '%018d' 10000)" 55 "$(printf '%018d' 20000)"
  rec 90 3 11222333000181 17 110042490114 31 65 33 00000003 41 66 43 00000001 51 99 53 00000007 126 1
} >"$work/exemplo.txt"

exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>"$work/xvfb.log")
xvfb_pid=$!
read -r -t 20 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display" XDG_RUNTIME_DIR="$work/run"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

shown() {  # name: the id of the program's visible window of that name
  xdotool search --all --onlyvisible --pid "$program" --name "^$1\$" 2>/dev/null | tail -n 1 || true
}
wait_for() {  # name: waits up to 20 s for that window and prints its id
  local id
  for _ in $(seq 1 200); do
    id=$(shown "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$program" 2>/dev/null || fail "the program ended: $(cat "$work/run.log")"
    sleep 0.1
  done
  fail "no window \"$1\""
}

"$work/prog/tessivar" >"$work/run.log" 2>&1 &
program=$!
main=$(wait_for Tessivar)
xdotool windowfocus --sync "$main" 2>/dev/null || true

# The file box follows the option "Validar um Arquivo:"; "&Validar" runs.
xdotool key --clearmodifiers Tab Tab
xdotool type --delay 5 "$work/exemplo.txt"
xdotool key --clearmodifiers alt+v
for _ in $(seq 1 30); do [ -n "$(shown 'Validando Arquivo')" ] && break; sleep 0.1; done
for _ in $(seq 1 200); do [ -z "$(shown 'Validando Arquivo')" ] && break; sleep 0.1; done
[ -z "$(shown 'Validando Arquivo')" ] || fail "the run window did not close"

# From "Resumo", where the run ends, to "Críticas"; the list takes the focus
# and the second critique is chosen, which shows its line.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers Tab ctrl+Tab
sleep 0.5
xdotool key --clearmodifiers Tab Down Down
sleep 1

[ "$(xdotool search --all --onlyvisible --pid "$program" --name '.' | wc -l)" -eq 1 ] ||
  fail "a window other than the main one is open"
mkdir -p "$(dirname "$out")"
xwd -silent -id "$main" | xwdtopnm 2>/dev/null | pnmtopng >"$out.tmp"
mv "$out.tmp" "$out"
echo "$out"
