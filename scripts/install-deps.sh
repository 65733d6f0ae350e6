#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need, only those
# that are missing. Runs as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config g++ clang libclang-rt-14-dev binutils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libzip-dev zlib1g-dev libssl-dev zip unzip
  qt6-base-dev libgl-dev libfontconfig-dev qt6-qpa-plugins fonts-dejavu-core xvfb dbus-daemon xdotool x11-utils libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev
  poppler-utils qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

# Another package manager run (an automatic update, a second build) holds
# apt's and dpkg's locks until it ends: wait for it, up to this many seconds,
# instead of failing at once.
lock_wait=${TESSIVAR_PACKAGE_LOCK_WAIT:-900}
lock_poll=2
started=$SECONDS
apt_output=$(mktemp)
trap 'rm -f "$apt_output"' EXIT

# Runs apt-get with the given arguments, again while another run holds the lock.
apt_get() {
  local status told=0
  while :; do
    status=0
    # Messages in English, so that a refused lock can be recognised.
    "${sudo_cmd[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 | tee "$apt_output" ||
      status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] && return 0
    if ! grep -Eq "Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock" "$apt_output"; then
      return "$status"
    fi
    if [ $((SECONDS - started)) -ge "$lock_wait" ]; then
      echo "install-deps.sh: another package manager run still holds its lock after ${lock_wait} s;" \
           "run this again once it has finished." >&2
      return "$status"
    fi
    if [ "$told" -eq 0 ]; then
      echo "install-deps.sh: another package manager run holds its lock; waiting for it to finish" \
           "(at most ${lock_wait} s)..." >&2
      told=1
    fi
    sleep "$lock_poll"
  done
}

echo "Installing: ${missing[*]}"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
