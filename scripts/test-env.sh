#!/usr/bin/env bash
# Sourced by the test and benchmark commands, after the build and the server start:
# a fresh test database with the demo clinics, the maker's and the enrolment login, the demo
# desk PC's identity in a private configuration folder, and a virtual two-monitor display.
# ORVIX_TEST_INSTANCE (a small number) gives several checkouts on one machine their own
# database and clinic-PC user (each run has a display of its own), so that their suites can
# run side by side.

# shellcheck disable=SC1091
source /etc/firebird/3.0/SYSDBA.password
export ISC_USER ISC_PASSWORD

export ORVIX_DB_HOST=127.0.0.1 ORVIX_DB_PORT=3050
instance=${ORVIX_TEST_INSTANCE:-}
export ORVIX_DB_PATH=/var/lib/orvix-test${instance:+-$instance}/orvix_test.fdb
# Logins belong to the whole server: each instance names its own.
suffix=${instance:+_$instance}
# A login for this run: VARIABLE_USER named NAME, VARIABLE_PASSWORD a random password.
test_login() {
  export "$1_USER=$2$suffix"
  export "$1_PASSWORD=$(od -An -N15 -tx1 /dev/urandom | tr -d ' \n')"
}
# the demo clinic's own login, which the programs under test connect with
test_login ORVIX_DB ORVIX_TEST_PC
# the second demo clinic, the maker and the enrolment login
test_login ORVIX_DEMO2 ORVIX_TEST_PC2
test_login ORVIX_ADMIN ORVIX_TEST_MAKER
test_login ORVIX_ENROL ORVIX_TEST_ENROL
export ORVIX_CLINIC_LOGIN_PREFIX=ORVIX_TEST${instance:-0}_C
export ORVIX_BIN_DIR=${BUILD_DIR:-$(dirname "${BASH_SOURCE[0]}")/../build}/bin

if [ -e "$ORVIX_DB_PATH" ]; then
  echo "drop database;" | isql-fb -q "127.0.0.1:$ORVIX_DB_PATH" >/dev/null 2>&1 || rm -f "$ORVIX_DB_PATH"
fi
bash "$(dirname "${BASH_SOURCE[0]}")/../server/create-database.sh" "$ORVIX_DB_PATH" --demo

XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
mkdir -p "$XDG_CONFIG_HOME/Pellam"
printf '[General]\nmember_id=5000001\nuser_id=100000000000001\n' >"$XDG_CONFIG_HOME/Pellam/orvix.conf"

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

# A display of its own, numbered by the X server itself (-displayfd): a fixed number may
# be held by another server or by a lock file that an ended one left behind.
xvfb_dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 3840x1080x24 -noreset -nolisten tcp \
  3>"$xvfb_dir/display" >"$xvfb_dir/log" 2>&1 &
ORVIX_XVFB_PID=$!
trap 'kill $ORVIX_XVFB_PID 2>/dev/null || true' EXIT
for _ in $(seq 1 300); do
  [ -s "$xvfb_dir/display" ] && break
  kill -0 "$ORVIX_XVFB_PID" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$xvfb_dir/display" ]; then
  echo "The virtual display (Xvfb) did not start:" >&2
  cat "$xvfb_dir/log" >&2
  exit 1
fi
display=:$(tr -d '[:space:]' <"$xvfb_dir/display")
export DISPLAY=$display
xrandr --setmonitor LEFT 1920/508x1080/286+0+0 screen >/dev/null 2>&1 || true
xrandr --setmonitor RIGHT 1920/508x1080/286+1920+0 none >/dev/null 2>&1 || true
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
