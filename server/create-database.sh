#!/usr/bin/env bash
# Creates a new Orvix server database on the local Firebird server.
#
#   create-database.sh PATH [--demo]
#
# PATH      absolute path of the new database file (reached as 127.0.0.1:PATH)
# --demo    also load the demo data set (demo-data.sql, media under demo/)
#
# Environment:
#   ISC_USER, ISC_PASSWORD           Firebird administrator, as isql-fb reads them
#   ORVIX_DB_USER, ORVIX_DB_PASSWORD the clinic-PC user, created or given this password
#
# Never overwrites an existing file. Passwords go to isql-fb through its standard
# input or its environment, never on a command line.
set -euo pipefail

prog=${0##*/}
here=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)

usage() {
    echo "usage: $prog PATH [--demo]" >&2
    exit 2
}

die() {
    echo "$prog: $*" >&2
    exit 1
}

# A SQL string literal: single quotes doubled.
sql_quote() {
    local text=$1
    printf "'%s'" "${text//\'/\'\'}"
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

case "$db_path" in
/*) ;;
*) die "PATH must be absolute: $db_path" ;;
esac
if [[ $db_path == *[[:cntrl:]]* ]]; then
    die "PATH must not contain control characters"
fi

if [ -z "${ISC_USER:-}" ] || [ -z "${ISC_PASSWORD:-}" ]; then
    die "ISC_USER and ISC_PASSWORD must name the Firebird administrator" \
        "(for example: source /etc/firebird/3.0/SYSDBA.password; export ISC_USER ISC_PASSWORD)"
fi
export ISC_USER ISC_PASSWORD

pc_user=${ORVIX_DB_USER:-}
pc_password=${ORVIX_DB_PASSWORD:-}
[ -n "$pc_user" ] || die "ORVIX_DB_USER must name the clinic-PC user"
[ -n "$pc_password" ] || die "ORVIX_DB_PASSWORD must hold the clinic-PC user's password"
if ! [[ $pc_user =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]]; then
    die "ORVIX_DB_USER must be 1-31 letters, digits or _, starting with a letter"
fi
pc_user=${pc_user^^}
if [ "$pc_user" = SYSDBA ] || [ "$pc_user" = "${ISC_USER^^}" ]; then
    die "ORVIX_DB_USER must not be the administrator ($pc_user)"
fi
if [[ $pc_password == *[[:cntrl:]]* ]]; then
    die "ORVIX_DB_PASSWORD must not contain control characters"
fi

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
    cat -- "$here/schema.sql" "$here/procedures.sql"
    printf 'CREATE OR ALTER USER "%s" PASSWORD %s;\n' "$pc_user" "$(sql_quote "$pc_password")"
    printf 'COMMIT;\n'
    printf 'SET TERM ^ ;\n'
    printf "EXECUTE BLOCK AS DECLARE R INTEGER; BEGIN R = RDB\$SET_CONTEXT('USER_SESSION', 'ORVIX_PC_USER', %s); END^\n" \
        "$(sql_quote "$pc_user")"
    printf 'SET TERM ; ^\n'
    cat -- "$here/grants.sql"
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
    } | "${isql[@]}" "$dsn" >/dev/null
fi

if [ "$demo" -eq 1 ]; then
    echo "Created $dsn with the demo data; clinic-PC user $pc_user"
else
    echo "Created $dsn; clinic-PC user $pc_user"
fi
