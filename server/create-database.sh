#!/usr/bin/env bash
# Creates a new Orvix server database on the local Firebird server.
#
#   create-database.sh PATH [--demo]
#
# PATH      absolute path of the new database file (reached as 127.0.0.1:PATH)
# --demo    also load the demo data set (demo-data.sql, media under demo/)
#
# Environment:
#   ISC_USER, ISC_PASSWORD             Firebird administrator, as isql-fb reads them
#   ORVIX_ADMIN_USER, _PASSWORD        the maker's login: the role ORVIX_ADMIN, and the right
#                                      to make clinic logins (RDB$ADMIN)
#   ORVIX_ENROL_USER, _PASSWORD        the setup program's enrolment login: the key check and
#                                      the registration of a PC, nothing else
#   ORVIX_CLINIC_LOGIN_PREFIX          first part of the clinic logins' names (ORVIX_C): the
#                                      maker's console names a clinic's login prefix + member ID
# With --demo also:
#   ORVIX_DB_USER, ORVIX_DB_PASSWORD   the demo clinic's own login
#   ORVIX_DEMO2_USER, _PASSWORD        the second demo clinic's login (default: ORVIX_DB_USER
#                                      followed by _2, with a random password)
#   ORVIX_BIN_DIR                      where orvix_seal is (default: ../build/bin)
# Logins belong to the whole server: each is created, or given the password named here.
#
# Never overwrites an existing file. Passwords go to isql-fb through its standard
# input or its environment, never on a command line.
set -euo pipefail

prog=${0##*/}
here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
# shellcheck source=lib.sh
source "$here/lib.sh"

usage() {
    echo "usage: $prog PATH [--demo]" >&2
    exit 2
}

# Percent-encodes everything but unreserved characters and "/", byte by byte.
url_path_encode() {
    local LC_ALL=C
    local text=$1 out='' ch i
    for ((i = 0; i < ${#text}; i++)); do
        ch=${text:i:1}
        case "$ch" in
        [A-Za-z0-9/._~-]) out+=$ch ;;
        *) out+=$(printf '%%%02X' "'$ch") ;;
        esac
    done
    printf '%s' "$out"
}

db_path=''
demo=0
for arg in "$@"; do
    case "$arg" in
    --demo) demo=1 ;;
    -h | --help) usage ;;
    -*) die "unknown option: $arg" ;;
    *)
        [ -z "$db_path" ] || usage
        db_path=$arg
        ;;
    esac
done
[ -n "$db_path" ] || usage

check_database_path "$db_path"

require_administrator
read_server_logins
logins=("$admin_user" "$enrol_user")
if [ "$demo" -eq 1 ]; then
    clinic_user=$(login_name ORVIX_DB_USER)
    clinic_password=$(login_password ORVIX_DB_PASSWORD)
    ORVIX_DEMO2_USER=${ORVIX_DEMO2_USER:-${clinic_user}_2}
    clinic2_user=$(login_name ORVIX_DEMO2_USER)
    clinic2_password=${ORVIX_DEMO2_PASSWORD:-$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')}
    logins+=("$clinic_user" "$clinic2_user")
    seal_tool=${ORVIX_BIN_DIR:-$here/../build/bin}/orvix_seal
    [ -x "$seal_tool" ] || die "$seal_tool not found: build the project first (or set ORVIX_BIN_DIR)"
fi
if [ "$(printf '%s\n' "${logins[@]}" | sort | uniq -d)" != "" ]; then
    die "the maker's, the enrolment and the clinics' logins must all differ"
fi

# A demo clinic's login: its rights, and its row with the password sealed by its key.
clinic_login_sql() {
    local member=$1 key=$2 user=$3 password=$4 seal
    seal=$(printf '%s\n' "$password" | "$seal_tool" "$key") || die "cannot seal $user's password"
    create_login "$user" "$password"
    printf 'COMMIT;\n'
    printf "EXECUTE PROCEDURE ORVIX_GRANT_CLINIC('%s');\n" "$user"
    printf "INSERT INTO CLINIC_LOGIN (MEMBER_ID, LOGIN_NAME, LOGIN_SEAL) VALUES (%d, '%s', %s);\n" \
        "$member" "$user" "$(sql_quote "$seal")"
}

for script in schema.sql procedures.sql grants.sql demo-data.sql; do
    [ -r "$here/$script" ] || die "missing $here/$script"
done
command -v isql-fb >/dev/null || die "isql-fb not found (package firebird3.0-utils)"

db_dir=$(dirname -- "$db_path")
if [ -e "$db_path" ]; then
    die "$db_path already exists; not overwriting it"
fi
if [ ! -d "$db_dir" ]; then
    # the server runs as firebird and must be able to create files here
    install -d -g firebird -m 2775 -- "$db_dir" || die "cannot create $db_dir"
fi

dsn="127.0.0.1:$db_path"
isql=(isql-fb -q -bail -ch UTF8)

created=0
cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ "$created" -eq 1 ]; then
        echo "$prog: failed; dropping the incomplete database $db_path" >&2
        printf 'DROP DATABASE;\n' | "${isql[@]}" "$dsn" >/dev/null 2>&1 ||
            echo "$prog: could not drop $db_path; remove it by hand" >&2
    fi
    exit "$status"
}
trap cleanup EXIT

printf 'CREATE DATABASE %s PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n' \
    "$(sql_quote "$dsn")" | "${isql[@]}" >/dev/null ||
    die "could not create $db_path"
created=1

{
    cat -- "$here/schema.sql" "$here/procedures.sql" "$here/grants.sql"
    server_logins_sql
} | "${isql[@]}" "$dsn" >/dev/null

if [ "$demo" -eq 1 ]; then
    media_url="file://$(url_path_encode "$here/demo/media")/"
    # context variables hold at most 255 characters
    [ "${#media_url}" -le 255 ] || die "the media folder's URL is longer than 255 characters"
    {
        printf 'SET TERM ^ ;\n'
        printf "EXECUTE BLOCK AS DECLARE R INTEGER; BEGIN R = RDB\$SET_CONTEXT('USER_SESSION', 'ORVIX_DEMO_MEDIA', %s); END^\n" \
            "$(sql_quote "$media_url")"
        printf 'SET TERM ; ^\n'
        cat -- "$here/demo-data.sql"
        for picture in "$here"/demo/adverts/*.png; do
            [ -f "$picture" ] || die "no advert pictures in $here/demo/adverts"
            hex=$(od -An -v -tx1 -- "$picture" | tr -d ' \n')
            # a binary literal of at most 32 KB keeps well inside a statement's limit
            if ! [[ $hex =~ ^[0-9a-f]+$ ]] || [ "${#hex}" -gt 65536 ]; then
                die "$picture is not a small picture file"
            fi
            printf "UPDATE ADVERTIZE_DATA SET IMAGE_DATA = x'%s' WHERE FILE_NAME = %s;\n" \
                "$hex" "$(sql_quote "${picture##*/}")"
        done
        printf 'SET TERM ^ ;\n'
        printf "EXECUTE BLOCK AS BEGIN IF (EXISTS (SELECT 1 FROM ADVERTIZE_DATA WHERE IMAGE_DATA IS NULL)) THEN EXCEPTION E_ORVIX 'an advert picture is missing'; END^\n"
        printf 'SET TERM ; ^\n'
        printf 'COMMIT;\n'
        # member IDs and hospital keys of demo-data.sql
        clinic_login_sql 1 5000001 "$clinic_user" "$clinic_password"
        clinic_login_sql 2 5000002 "$clinic2_user" "$clinic2_password"
        printf 'COMMIT;\n'
    } | "${isql[@]}" "$dsn" >/dev/null
fi

if [ "$demo" -eq 1 ]; then
    echo "Created $dsn with the demo data; maker $admin_user, enrolment $enrol_user," \
        "demo clinics $clinic_user and $clinic2_user"
else
    echo "Created $dsn; maker $admin_user, enrolment $enrol_user"
fi
