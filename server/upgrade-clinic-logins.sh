#!/usr/bin/env bash
# Moves an Orvix server database made before clinic logins to them, on the local Firebird
# server: the waiting lists behind the views that keep each clinic to its own rows, every
# procedure and grant as create-database.sh makes them now, the maker's and the enrolment
# login, and a login of its own for every approved clinic. A database with clinic logins
# made before the maker's content commands gets what they need (upgrade/maker-content.sql).
#
#   upgrade-clinic-logins.sh PATH [--old-user NAME]
#
# PATH              absolute path of the database (reached as 127.0.0.1:PATH)
# --old-user NAME   the one login every clinic PC shared until now: its rights are taken
#                   back and it is disabled (PCs then need their clinic's login: run the
#                   setup program on each, `orvix_setup --key KEY ...` without a window)
#
# Environment: ISC_USER, ISC_PASSWORD, ORVIX_ADMIN_USER, _PASSWORD, ORVIX_ENROL_USER,
# _PASSWORD and ORVIX_CLINIC_LOGIN_PREFIX as for create-database.sh; ORVIX_BIN_DIR where
# orvix_admin is (default: ../build/bin).
#
# Stop every program that uses the database first: the upgrade refuses to start while
# another attachment is open. It backs the database up beside itself first
# (PATH.before-clinic-logins.fbk) and puts it back when a step fails. Run again on an
# upgraded database, it only gives approved clinics without a login their login.
set -euo pipefail

prog=${0##*/}
here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source=lib.sh
source "$here/lib.sh"

usage() {
    echo "usage: $prog PATH [--old-user NAME]" >&2
    exit 2
}

db_path=''
old_user=''
while [ $# -gt 0 ]; do
    case "$1" in
    --old-user)
        [ $# -ge 2 ] || usage
        old_user=$2
        shift
        ;;
    -h | --help) usage ;;
    -*) die "unknown option: $1" ;;
    *)
        [ -z "$db_path" ] || usage
        db_path=$1
        ;;
    esac
    shift
done
[ -n "$db_path" ] || usage
check_database_path "$db_path"
[ -f "$db_path" ] || die "$db_path does not exist"

require_administrator
read_server_logins
if [ -n "$old_user" ]; then
    old_user=$(ORVIX_OLD_USER=$old_user login_name ORVIX_OLD_USER)
    if [ "$old_user" = "$admin_user" ] || [ "$old_user" = "$enrol_user" ]; then
        die "--old-user must not be the maker's or the enrolment login"
    fi
fi
admin_tool=${ORVIX_BIN_DIR:-$here/../build/bin}/orvix_admin
[ -x "$admin_tool" ] || die "$admin_tool not found: build the project first (or set ORVIX_BIN_DIR)"
for script in upgrade/clinic-logins.sql upgrade/maker-content.sql procedures.sql grants.sql; do
    [ -r "$here/$script" ] || die "missing $here/$script"
done
command -v isql-fb >/dev/null || die "isql-fb not found (package firebird3.0-utils)"
command -v gbak >/dev/null || die "gbak not found (package firebird3.0-utils)"

dsn="127.0.0.1:$db_path"
isql=(isql-fb -q -bail -ch UTF8)

# One value of a query, as text without padding.
query_value() {
    printf 'SET HEADING OFF;\n%s\n' "$1" | "${isql[@]}" "$dsn" | tr -d '[:space:]'
}

others=$(query_value "SELECT COUNT(*) FROM MON\$ATTACHMENTS WHERE MON\$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON\$SYSTEM_FLAG = 0;")
[ "$others" = 0 ] || die "$others other attachment(s) use $db_path: stop the programs first"

form=$(query_value "SELECT CASE
    WHEN EXISTS (SELECT 1 FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'CLINIC_LOGIN') THEN 'new'
    WHEN EXISTS (SELECT 1 FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'RESERVE1' AND RDB\$VIEW_BLR IS NULL) THEN 'old'
    ELSE 'unknown' END FROM RDB\$DATABASE;")
# Runs the rest of the command line with its output going to the database, which is backed
# up first (PATH.before-STEP.fbk) and put back when the command fails.
backup=''
restore() {
    local status=$?
    if [ "$status" -ne 0 ]; then
        echo "$prog: failed; putting $db_path back as it was" >&2
        gbak -rep "$backup" "$dsn" >&2 ||
            echo "$prog: could not put it back; restore $backup by hand (gbak -rep)" >&2
    fi
    exit "$status"
}
apply_step() { # STEP COMMAND...
    backup="$db_path.before-$1.fbk"
    shift
    [ ! -e "$backup" ] || die "$backup exists from an earlier try: move it away first"
    gbak -b -g "$dsn" "$backup" || die "could not back up $db_path"
    trap restore EXIT
    "$@" | "${isql[@]}" "$dsn" >/dev/null
    trap - EXIT
}
clinic_logins_sql() {
    cat -- "$here/upgrade/clinic-logins.sql" "$here/upgrade/maker-content.sql" \
        "$here/procedures.sql" "$here/grants.sql"
    server_logins_sql
}

case "$form" in
new)
    echo "$db_path already has clinic logins"
    calls=$(query_value "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'RESERVE_CALL_HISTORY';")
    if [ "$calls" = 0 ]; then
        apply_step maker-content cat -- "$here/upgrade/maker-content.sql"
        echo "Added the maker's content commands' tables and triggers (its earlier form: $backup)"
    fi
    ;;
old)
    apply_step clinic-logins clinic_logins_sql
    echo "Moved $db_path to clinic logins (its earlier form: $backup)"
    ;;
*) die "$db_path is not an Orvix database" ;;
esac

# Every approved clinic without a login gets one, made as the maker's console makes it.
missing=$(printf 'SET HEADING OFF;\nSELECT ID FROM MEMBER M WHERE APPROVED = 1 AND NOT EXISTS (SELECT 1 FROM CLINIC_LOGIN L WHERE L.MEMBER_ID = M.ID) ORDER BY ID;\n' |
    "${isql[@]}" "$dsn" | tr -s '[:space:]' ' ')
for member in $missing; do
    ORVIX_DB_HOST=127.0.0.1 ORVIX_DB_PORT=${ORVIX_DB_PORT:-3050} ORVIX_DB_PATH=$db_path \
        ORVIX_DB_USER=$admin_user ORVIX_DB_PASSWORD=$admin_password ORVIX_DB_ROLE=ORVIX_ADMIN \
        "$admin_tool" clinic approve "$member" >/dev/null ||
        die "could not make the login of clinic $member; run this again to go on"
done

if [ -n "$old_user" ]; then
    {
        printf 'REVOKE ALL ON ALL FROM USER "%s";\n' "$old_user"
        printf 'COMMIT;\n'
        printf 'ALTER USER "%s" INACTIVE;\n' "$old_user"
        printf 'COMMIT;\n'
    } | "${isql[@]}" "$dsn" >/dev/null || die "could not disable $old_user"
    echo "Disabled the shared login $old_user"
fi
echo "Clinic logins made: ${missing:-none}"
