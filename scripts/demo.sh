#!/usr/bin/env bash
# The main job on one machine, as root: builds, starts Firebird, creates the demo clinic's
# database once, and runs the desk client as the demo desk PC ("chair": the chair player as
# the demo chair PC; "admin": the maker's console OrvixAdmin with the maker's login). The
# demo keeps its identity and connection settings in a configuration folder of its own, so a
# real registration of this user is never touched.
#   bash scripts/demo.sh [desk|chair|admin] [--update]
# --update first publishes a signed newer version of the role's program on the demo server,
# so that the program, run from the demo's program folder, updates itself when it starts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

role=desk
publish_update=0
for arg in "$@"; do
  case "$arg" in
    desk | chair | admin) role=$arg ;;
    --update) publish_update=1 ;;
    *)
      echo "usage: $0 [desk|chair|admin] [--update]" >&2
      exit 2
      ;;
  esac
done

bash "$root/scripts/prepare.sh"

demo=${ORVIX_DEMO_DIR:-/var/lib/orvix-demo}
db=$demo/orvix_demo.fdb
config=$demo/config
settings=$config/Pellam/orvix-db.ini
# Logins belong to the whole server: a demo in another folder names its own, so that it
# leaves this one's passwords alone.
tag=''
if [ "$demo" != /var/lib/orvix-demo ]; then
  tag=_$(printf '%s' "$demo" | md5sum | cut -c1-6 | tr 'a-f' 'A-F')
fi
pc_user=ORVIX_DEMO_PC$tag
clinic2_user=ORVIX_DEMO_PC2$tag
maker_user=ORVIX_DEMO_MAKER$tag
enrol_user=ORVIX_DEMO_ENROL$tag
maker_config=$demo/config-maker
clinic2_config=$demo/config-clinic2

# shellcheck disable=SC1091
source /etc/firebird/3.0/SYSDBA.password
export ISC_USER ISC_PASSWORD

# A demo database made before the clinics' own event names cannot serve today's programs:
# it is made again (its data is the demo's own).
current_events() {
  isql-fb -q "127.0.0.1:$db" 2>/dev/null <<'SQL' | grep -q 'CURRENT'
SELECT 'CURRENT' FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'RESERVE_CALL_AI0'
  AND RDB$TRIGGER_SOURCE CONTAINING 'MEMBER_ID'
  AND EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CLINIC_LOGIN');
SQL
}

# A connection file of the demo, readable by its owner only.
write_settings() {
  local file=$1 user=$2 password=$3
  install -d -m 700 "$(dirname "$file")"
  (
    umask 077
    printf '[database]\nhost=127.0.0.1\nport=3050\npath=%s\nuser=%s\npassword=%s\n' \
      "$db" "$user" "$password" >"$file"
  )
}

# No desktop (DISPLAY unset): a virtual one with two monitors (the second is the
# waiting-room TV).
start_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  export DISPLAY=:90
  if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    Xvfb "$DISPLAY" -screen 0 3840x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    for _ in $(seq 1 50); do
      xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
      sleep 0.1
    done
    xrandr --setmonitor LEFT 1920/508x1080/286+0+0 screen >/dev/null 2>&1 || true
    xrandr --setmonitor RIGHT 1920/508x1080/286+1920+0 none >/dev/null 2>&1 || true
  fi
  echo "No DISPLAY: running on the virtual display $DISPLAY." \
    "A picture of it: DISPLAY=$DISPLAY import -window root orvix.png"
  if [ "$role" = chair ]; then
    # The chair lives in the system tray: give the virtual display one, once.
    tray=
    for pid in $(pgrep -x trayer || true); do
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && tray=$pid
    done
    [ -n "$tray" ] || trayer --edge bottom --align right --widthtype request >/dev/null 2>&1 &
  fi
}

maker_settings=$maker_config/Pellam/orvix-db.ini
if [ ! -f "$settings" ] || [ ! -e "$db" ] || [ ! -f "$maker_settings" ] || ! current_events; then
  if [ -e "$db" ]; then
    echo "drop database;" | isql-fb -q "127.0.0.1:$db" >/dev/null 2>&1 || rm -f "$db"
  fi
  random() { od -An -N15 -tx1 /dev/urandom | tr -d ' \n'; }
  password=$(random)
  clinic2_password=$(random)
  maker_password=$(random)
  enrol_password=$(random)
  # The demo clinic's and its neighbour's own logins, the maker's and the enrolment login.
  ORVIX_DB_USER=$pc_user ORVIX_DB_PASSWORD=$password \
    ORVIX_DEMO2_USER=$clinic2_user ORVIX_DEMO2_PASSWORD=$clinic2_password \
    ORVIX_ADMIN_USER=$maker_user ORVIX_ADMIN_PASSWORD=$maker_password \
    ORVIX_ENROL_USER=$enrol_user ORVIX_ENROL_PASSWORD=$enrol_password \
    ORVIX_CLINIC_LOGIN_PREFIX=ORVIX_DEMO${tag}_C ORVIX_BIN_DIR=$BUILD_DIR/bin \
    bash "$root/server/create-database.sh" "$db" --demo
  write_settings "$maker_settings" "$maker_user" "$maker_password"
  write_settings "$clinic2_config/Pellam/orvix-db.ini" "$clinic2_user" "$clinic2_password"
  # the setup program's own settings: the enrolment login
  write_settings "$config/Pellam/orvix-setup.ini" "$enrol_user" "$enrol_password"

  # A few patients waiting, so that both lists have something to show.
  isql-fb -q -ch UTF8 "127.0.0.1:$db" >/dev/null <<'SQL'
INSERT INTO RESERVE1 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES ('김민준', 1, 1, 1);
INSERT INTO RESERVE1 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES ('이서연', 1, 1, 1);
INSERT INTO RESERVE1 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES ('박지호', 1, 1, 1);
INSERT INTO RESERVE2 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES ('정우진', 1, 1, 1);
INSERT INTO RESERVE2 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES ('강하은', 1, 1, 1);
COMMIT;
SQL

  # The demo desk PC's identity and connection file, as the setup program would leave them.
  printf '[General]\nmember_id=5000001\nuser_id=100000000000001\n' >"$config/Pellam/orvix.conf"
  write_settings "$settings" "$pc_user" "$password"
fi

# The maker's update key pair of the demo (never in the repository).
keys=$demo/update-key
if [ ! -f "$keys/update-secret.key" ]; then
  "$BUILD_DIR/bin/orvix_admin" publish keygen "$keys" >/dev/null
fi

# The maker's console: the maker's own connection file, no PC identity.
if [ "$role" = admin ]; then
  export XDG_CONFIG_HOME=$maker_config
  unset ORVIX_DB_HOST ORVIX_DB_PORT ORVIX_DB_PATH ORVIX_DB_USER ORVIX_DB_PASSWORD
  start_display
  # Packages to publish from the console (none where makeself is missing).
  cmake --build "$BUILD_DIR" --target OrvixClient_next-package OrvixChair_next-package \
    >/dev/null 2>&1 || echo "The update packages could not be built (is makeself installed?)."
  echo "The maker's console. To publish on its tab \"업데이트\": the signing key" \
    "$keys/update-secret.key, packages in $BUILD_DIR/packages/next/."
  exec "$BUILD_DIR/bin/OrvixAdmin"
fi

# The role's program and the file kind of its updates.
if [ "$role" = chair ]; then program=OrvixChair kind=2; else program=OrvixClient kind=1; fi

if [ "$publish_update" -eq 1 ]; then
  cmake --build "$BUILD_DIR" --target "${program}_next-package" >/dev/null
  version=$(sed -n 's/^ORVIX_NEXT_VERSION:STRING=//p' "$BUILD_DIR/CMakeCache.txt")
  package=$BUILD_DIR/packages/next/$program-$version.run
  # Storing update rows is the maker's right, never the clinic PC's.
  env -u ORVIX_DB_HOST -u ORVIX_DB_PORT -u ORVIX_DB_PATH -u ORVIX_DB_USER -u ORVIX_DB_PASSWORD \
    XDG_CONFIG_HOME=$maker_config \
    "$BUILD_DIR/bin/orvix_admin" publish package --kind "$kind" --version "$version" \
    --secret-key "$keys/update-secret.key" "$package"
fi

# The demo PC's program folder: the build's program, unless an update installed a newer
# file there since (with --update always, so that the update is seen).
folder=$demo/$role
install -d "$folder"
if [ "$publish_update" -eq 1 ] || [ ! -f "$folder/$program" ] ||
  [ "$BUILD_DIR/bin/$program" -nt "$folder/$program" ]; then
  cp "$BUILD_DIR/bin/$program" "$folder/$program"
fi
# The maker's key beside the demo PC's program, read-only, as the packages install it.
if ! cmp -s "$keys/update-public.key" "$folder/update-public.key"; then
  rm -f "$folder/update-public.key"
  install -m 444 "$keys/update-public.key" "$folder/update-public.key"
fi
desk=$demo/desk
install -d "$desk"

# The desk's settings beside the program: the opening hours shown on the TV.
if [ ! -f "$desk/Setting.ini" ]; then
  printf '%s\r\n' '[Call Setting]' 'UseCaller=1' 'OnlineList=1' '' '[TV Setting]' \
    'PatientList=1' 'Advertize=1' 'OperationHour1=평일  09:00 ~ 18:30' \
    'OperationHour2=토요일  09:00 ~ 13:00' 'OperationHour3=점심시간  13:00 ~ 14:00' \
    'OperationHour4=일요일·공휴일 휴진' 'OperationHour5=' >"$desk/Setting.ini"
fi

if [ "$role" = chair ]; then
  # The demo chair PC: the same connection, its own identity.
  chair_config=$demo/config-chair
  install -d -m 700 "$chair_config/Pellam"
  printf '[General]\nmember_id=5000001\nuser_id=100000000000002\n' >"$chair_config/Pellam/orvix.conf"
  install -m 600 "$settings" "$chair_config/Pellam/orvix-db.ini"
  config=$chair_config
fi

export XDG_CONFIG_HOME=$config
unset ORVIX_DB_HOST ORVIX_DB_PORT ORVIX_DB_PATH ORVIX_DB_USER ORVIX_DB_PASSWORD
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

start_display

if [ "$role" = chair ]; then
  echo "The chair player plays the demo chair content after 60 s without input" \
    "(type a shorter time into its window \"Orvix Chair\")."
fi
cd "$folder"
exec "$folder/$program"
