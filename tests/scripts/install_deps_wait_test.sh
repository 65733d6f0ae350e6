#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg-query, apt-get and sudo:
# while "another run" holds the package manager's lock, apt-get refuses as
# the real one does; the script waits for it, within its bound, and does not
# wait on other failures.
set -euo pipefail
script="$1/scripts/install-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

cat >"$work/bin/dpkg-query" <<'END'
#!/bin/sh
exit 1
END
cat >"$work/bin/apt-get" <<END
#!/bin/sh
if [ -e "$work/held" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
if [ -e "$work/broken" ]; then
  echo "E: Unable to locate package qt6-base-dev" >&2
  exit 100
fi
echo "\$*" >>"$work/calls"
END
cat >"$work/bin/sudo" <<'END'
#!/bin/sh
exec "$@"
END
chmod +x "$work/bin/"*

fail() {
  echo "FAILED: $*" >&2
  [ -e "$work/out" ] && sed 's/^/  | /' "$work/out" >&2
  exit 1
}

run() {
  PATH="$work/bin:$PATH" bash "$script" >"$work/out" 2>&1
}

echo "-- the lock is held, then released: the script waits, then installs"
rm -f "$work/calls" "$work/out"
touch "$work/held"
run &
pid=$!
for _ in $(seq 600); do
  grep -q "waiting for it to finish" "$work/out" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "waiting for it to finish" "$work/out" || { kill "$pid" 2>/dev/null || true; fail "no waiting message"; }
[ ! -e "$work/calls" ] || fail "apt-get went on while the lock was held"
rm "$work/held"
wait "$pid" || fail "the script failed after the lock was released"
grep -q "^update -qq$" "$work/calls" || fail "no update"
grep -q "^install -y -qq --no-install-recommends .*poppler-utils" "$work/calls" || fail "no install"

echo "-- the lock stays held: the script gives up at its bound and says why"
rm -f "$work/calls"
touch "$work/held"
if TESSIVAR_PACKAGE_LOCK_WAIT=0 run; then fail "the script succeeded without the lock"; fi
grep -q "still holds its lock after 0 s" "$work/out" || fail "no message at the bound"
[ ! -e "$work/calls" ] || fail "apt-get went on while the lock was held"
rm "$work/held"

echo "-- another failure: no waiting"
touch "$work/broken"
if run; then fail "the script succeeded although apt-get failed"; fi
! grep -q "waiting" "$work/out" || fail "waited on a failure that is not a lock"
grep -q "Unable to locate package" "$work/out" || fail "apt-get's message is not shown"
echo "ok"
