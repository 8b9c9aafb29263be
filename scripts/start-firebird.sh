#!/usr/bin/env bash
# Starts the local Firebird 3 server on 127.0.0.1:3050 and makes sure the SYSDBA
# password in /etc/firebird/3.0/SYSDBA.password is the one the server checks.
# Administrator tools read the same file: source it for ISC_USER and ISC_PASSWORD.
set -euo pipefail

pwfile=/etc/firebird/3.0/SYSDBA.password
conf=/etc/firebird/3.0/firebird.conf
security=/var/lib/firebird/3.0/system/security3.fdb

port_open() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }
server_running() { pidof fbguard >/dev/null || pidof firebird >/dev/null; }

# The package binds "localhost", which is ::1 alone where /etc/hosts names ::1 first
# (Debian's default); the programs, tests and demo connect to 127.0.0.1, so bind that.
# Any other address an administrator chose stays.
bind_ipv4_loopback() {
  local setting='^([[:space:]]*RemoteBindAddress[[:space:]]*=[[:space:]]*)localhost[[:space:]]*$'
  grep -Eq "$setting" "$conf" || return 0
  local text
  text=$(sed -E "s/$setting/\\1127.0.0.1/" "$conf")
  # Rewritten in place, not replaced: the file keeps its owner, mode and any bind mount.
  printf '%s\n' "$text" >"$conf"
}

# shellcheck disable=SC1090
source "$pwfile"
if [ -z "${ISC_PASSWORD:-}" ]; then
  echo "No SYSDBA password in $pwfile" >&2
  exit 1
fi

# Server events travel on a second connection to the auxiliary port, random by default: fix
# it so that a firewall (or the tests' relay) can pass it beside 3050. Returns 0 when the
# setting was added, so a running server must start again to use it.
fix_aux_port() {
  grep -Eq '^[[:space:]]*RemoteAuxPort[[:space:]]*=' "$conf" && return 1
  printf '\nRemoteAuxPort = 3051\n' >>"$conf"
}

bind_ipv4_loopback
restart=false
fix_aux_port && restart=true
install -d -o firebird -g firebird /run/firebird3.0 /tmp/firebird

if ! port_open || $restart; then
  # Running but not on 127.0.0.1 or with a random auxiliary port: start it again.
  if server_running; then
    /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
  fi
  # The package may not have been able to set the password (no service at install
  # time); setting it in the security database before the start always works.
  echo "create or alter user sysdba password '$ISC_PASSWORD';" |
    isql-fb -q -user sysdba "$security" >/dev/null
  chown firebird:firebird "$security"
  /etc/init.d/firebird3.0 start >/dev/null 2>&1 || true
  for _ in $(seq 1 100); do
    port_open && break
    sleep 0.1
  done
fi

if ! port_open; then
  echo "Firebird did not start on 127.0.0.1:3050" \
    "(RemoteBindAddress in $conf; log: /var/log/firebird/firebird3.0.log)" >&2
  exit 1
fi
