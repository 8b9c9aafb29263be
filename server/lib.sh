# Sourced by create-database.sh and upgrade-clinic-logins.sh: the checks of their inputs,
# and the server-wide logins that every database needs (the maker's and the enrolment
# login), read from the environment, and the SQL that makes them. The sourcing script sets
# prog.

die() {
    echo "$prog: $*" >&2
    exit 1
}

# A SQL string literal: single quotes doubled.
sql_quote() {
    local text=$1
    printf "'%s'" "${text//\'/\'\'}"
}

# A database's path as the server opens it: absolute, no control characters.
check_database_path() {
    case "$1" in
    /*) ;;
    *) die "PATH must be absolute: $1" ;;
    esac
    if [[ $1 == *[[:cntrl:]]* ]]; then
        die "PATH must not contain control characters"
    fi
}

# The Firebird administrator, as isql-fb and gbak read it.
require_administrator() {
    if [ -z "${ISC_USER:-}" ] || [ -z "${ISC_PASSWORD:-}" ]; then
        die "ISC_USER and ISC_PASSWORD must name the Firebird administrator" \
            "(for example: source /etc/firebird/3.0/SYSDBA.password; export ISC_USER ISC_PASSWORD)"
    fi
    export ISC_USER ISC_PASSWORD
}

# A login: 1-31 letters, digits or _, starting with a letter; never the administrator.
# Prints the name in capitals, as the server keeps it.
login_name() {
    local variable=$1 name=${!1:-}
    [ -n "$name" ] || die "$variable must name a login"
    if ! [[ $name =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]]; then
        die "$variable must be 1-31 letters, digits or _, starting with a letter"
    fi
    name=${name^^}
    if [ "$name" = SYSDBA ] || [ "$name" = "${ISC_USER^^}" ]; then
        die "$variable must not be the administrator ($name)"
    fi
    printf '%s' "$name"
}

login_password() {
    local variable=$1 password=${!1:-}
    [ -n "$password" ] || die "$variable must hold a password"
    if [[ $password == *[[:cntrl:]]* ]]; then
        die "$variable must not contain control characters"
    fi
    printf '%s' "$password"
}

# Sets admin_user, admin_password, enrol_user, enrol_password and prefix from the
# environment (ORVIX_ADMIN_*, ORVIX_ENROL_*, ORVIX_CLINIC_LOGIN_PREFIX).
read_server_logins() {
    admin_user=$(login_name ORVIX_ADMIN_USER)
    admin_password=$(login_password ORVIX_ADMIN_PASSWORD)
    enrol_user=$(login_name ORVIX_ENROL_USER)
    enrol_password=$(login_password ORVIX_ENROL_PASSWORD)
    prefix=${ORVIX_CLINIC_LOGIN_PREFIX:-ORVIX_C}
    if ! [[ $prefix =~ ^[A-Za-z][A-Za-z0-9_]{0,20}$ ]]; then
        die "ORVIX_CLINIC_LOGIN_PREFIX must be 1-21 letters, digits or _, starting with a letter"
    fi
    prefix=${prefix^^}
    [ "$admin_user" != "$enrol_user" ] || die "the maker's and the enrolment login must differ"
}

# SQL that makes a login with a password (a literal: CREATE USER takes no parameter).
create_login() {
    printf 'CREATE OR ALTER USER "%s" PASSWORD %s%s;\n' "$1" "$(sql_quote "$2")" "${3:-}"
}

# SQL that keeps the clinic logins' prefix and makes the maker's and the enrolment login
# with their rights; run after grants.sql on a database without the prefix.
server_logins_sql() {
    printf "INSERT INTO SERVER_SETTING (NAME, SETTING_VALUE) VALUES ('CLINIC_LOGIN_PREFIX', '%s');\n" \
        "$prefix"
    create_login "$admin_user" "$admin_password" " GRANT ADMIN ROLE"
    create_login "$enrol_user" "$enrol_password"
    printf 'COMMIT;\n'
    printf 'GRANT ORVIX_ADMIN TO USER "%s";\n' "$admin_user"
    printf 'GRANT RDB$ADMIN TO USER "%s";\n' "$admin_user"
    printf "EXECUTE PROCEDURE ORVIX_GRANT_ENROL('%s');\n" "$enrol_user"
    printf 'COMMIT;\n'
}
