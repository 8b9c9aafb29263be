#!/usr/bin/env bash
# The server start where /etc/hosts names ::1 first for localhost (Debian 12's default):
# the package's binding then listens on [::1]:3050 alone, and scripts/start-firebird.sh
# must still bring Firebird up on 127.0.0.1:3050, where the database command then works.
# Runs in private mount, process and network namespaces with copies of the package's
# configuration and security database: the machine's files and its running server are
# never touched, so the suite's other tests go on meanwhile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
skip=77 # ctest's SKIP_RETURN_CODE

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root (namespaces, the server's own user)"
  exit $skip
fi
if [ ! -r /etc/firebird/3.0/firebird.conf ] || [ ! -x /etc/init.d/firebird3.0 ]; then
  echo "SKIP: the Firebird 3 server package is not installed"
  exit $skip
fi
if ! unshare -m -p -n -f --mount-proc true 2>/dev/null; then
  echo "SKIP: this machine gives no private namespaces (unshare -m -p -n)"
  exit $skip
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
printf '::1 localhost ip6-localhost ip6-loopback\n127.0.0.1 localhost\n' >"$work/hosts"
# The package's binding, whatever the machine's own file says by now.
grep -Ev '^[[:space:]]*RemoteBindAddress[[:space:]]*=' /etc/firebird/3.0/firebird.conf \
  >"$work/firebird.conf"
echo 'RemoteBindAddress = localhost' >>"$work/firebird.conf"
cp /var/lib/firebird/3.0/system/security3.fdb "$work/security3.fdb"
chown firebird:firebird "$work/security3.fdb"
install -d -o firebird -g firebird -m 770 "$work/db"

unshare -m -p -n -f --mount-proc bash -s "$root" "$work" <<'INSIDE'
set -euo pipefail
root=$1
work=$2
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
open_on() { (exec 3<>"/dev/tcp/$1/3050") 2>/dev/null; }
wait_open() {
  for _ in $(seq 1 100); do
    open_on "$1" && return 0
    sleep 0.1
  done
  return 1
}

mount --make-rprivate /
ip link set lo up
mount --bind "$work/hosts" /etc/hosts
mount --bind "$work/firebird.conf" /etc/firebird/3.0/firebird.conf
mount --bind "$work/security3.fdb" /var/lib/firebird/3.0/system/security3.fdb
for dir in /run/firebird3.0 /tmp/firebird /var/log/firebird; do
  mkdir -p "$dir"
  mount -t tmpfs -o mode=0770 tmpfs "$dir"
  chown firebird:firebird "$dir"
done

# The fault as a new user meets it: the package's own start listens on ::1 alone.
[ "$(getent ahosts localhost | head -n1 | cut -d' ' -f1)" = ::1 ] ||
  fail "localhost does not resolve to ::1 first in the test's hosts file"
/etc/init.d/firebird3.0 start >/dev/null 2>&1 || true
wait_open ::1 || fail "the package's start did not listen on [::1]:3050"
! open_on 127.0.0.1 || fail "the package's start already listens on 127.0.0.1 (no fault to fix)"

bash "$root/scripts/start-firebird.sh" || fail "scripts/start-firebird.sh failed"
open_on 127.0.0.1 || fail "nothing listens on 127.0.0.1:3050"
grep -Eq '^[[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*127\.0\.0\.1[[:space:]]*$' \
  /etc/firebird/3.0/firebird.conf || fail "firebird.conf does not bind 127.0.0.1"

# Started again, it stays as it is.
bash "$root/scripts/start-firebird.sh" || fail "a second start failed"

# What both README commands then do with the server.
# shellcheck disable=SC1091
source /etc/firebird/3.0/SYSDBA.password
export ISC_USER ISC_PASSWORD
ORVIX_ADMIN_USER=TST_LOCALHOST_MAKER ORVIX_ADMIN_PASSWORD=tst-localhost-maker \
  ORVIX_ENROL_USER=TST_LOCALHOST_ENROL ORVIX_ENROL_PASSWORD=tst-localhost \
  bash "$root/server/create-database.sh" "$work/db/localhost.fdb" >/dev/null ||
  fail "server/create-database.sh failed"
count=$(printf 'SELECT COUNT(*) FROM SETUP_COMP_LOOKUP;\n' |
  isql-fb -q -user TST_LOCALHOST_ENROL -password tst-localhost "127.0.0.1:$work/db/localhost.fdb" |
  tr -d ' =\n')
[ "$count" = "COUNT1" ] || fail "the enrolment login could not read on 127.0.0.1: $count"
echo "PASS: Firebird on 127.0.0.1:3050 with localhost = ::1"
INSIDE
