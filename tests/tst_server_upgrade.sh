#!/usr/bin/env bash
# The move of a database made before clinic logins (its scripts kept under
# fixtures/server-before-clinic-logins) to them: afterwards its tables, views, procedures,
# triggers, keys and grants are those of a database made new, every waiting patient is
# kept, each approved clinic's PC enrols with the key and sees its own clinic alone, the
# shared login is shut out, and a second run changes nothing. An upgrade that fails half
# way puts the database back as it was.
# Runs in the test environment (scripts/test-env.sh) on databases of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
old_scripts=$root/tests/fixtures/server-before-clinic-logins
: "${ORVIX_DB_PATH:?run through scripts/test.sh}"
dir=$(dirname "$ORVIX_DB_PATH")
work=''
isql=(isql-fb -q -bail -ch UTF8)

# Logins of this test's own (logins belong to the whole server).
suffix=U${ORVIX_TEST_INSTANCE:-0}
password() { od -An -N15 -tx1 /dev/urandom | tr -d ' \n'; }
export ORVIX_ADMIN_USER=ORVIX_UPG_MAKER$suffix ORVIX_ADMIN_PASSWORD=$(password)
export ORVIX_ENROL_USER=ORVIX_UPG_ENROL$suffix ORVIX_ENROL_PASSWORD=$(password)
export ORVIX_CLINIC_LOGIN_PREFIX=ORVIX_UPG${suffix}_C
old_user=ORVIX_UPG_PC$suffix
old_password=$(password)

databases=("$dir/upgrade-old.fdb" "$dir/upgrade-fresh.fdb" "$dir/upgrade-broken.fdb")
cleanup() {
    local db
    for db in "${databases[@]}"; do
        printf 'DROP DATABASE;\n' | isql-fb -q "127.0.0.1:$db" >/dev/null 2>&1 || rm -f "$db"
        rm -f "$db.before-clinic-logins.fbk"
    done
    {
        for login in "$ORVIX_ADMIN_USER" "$ORVIX_ENROL_USER" "$old_user" \
            "${ORVIX_CLINIC_LOGIN_PREFIX}1" "${ORVIX_CLINIC_LOGIN_PREFIX}2"; do
            printf 'DROP USER "%s";\nCOMMIT;\n' "$login"
        done
    } | isql-fb -q "127.0.0.1:$ORVIX_DB_PATH" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
cleanup
work=$(mktemp -d)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

sql() { # DATABASE, SQL on standard input
    "${isql[@]}" "127.0.0.1:$1"
}

# One line per result row, without the column padding.
rows() { # DATABASE QUERY
    printf 'SET HEADING OFF;\n%s\n' "$2" | sql "$1" | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d'
}

# A database as its scripts made it before clinic logins, with one shared PC login.
make_old_database() { # PATH
    printf "CREATE DATABASE '127.0.0.1:%s' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n" "$1" |
        "${isql[@]}" >/dev/null
    {
        cat "$old_scripts/schema.sql" "$old_scripts/procedures.sql"
        printf "CREATE OR ALTER USER \"%s\" PASSWORD '%s';\nCOMMIT;\nSET TERM ^ ;\n" \
            "$old_user" "$old_password"
        printf "EXECUTE BLOCK AS DECLARE R INTEGER; BEGIN R = RDB\$SET_CONTEXT('USER_SESSION', 'ORVIX_PC_USER', '%s'); END^\nSET TERM ; ^\n" \
            "$old_user"
        cat "$old_scripts/grants.sql"
        cat <<'SEED'
INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, APPROVED) VALUES (1, 700000000000000011, '첫째 치과', 1);
INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, APPROVED) VALUES (2, 700000000000000022, '둘째 치과', 1);
INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, APPROVED) VALUES (3, 700000000000000033, '승인 전 치과', 0);
ALTER SEQUENCE MEMBER_SEQ RESTART WITH 3;
INSERT INTO RESERVE1 (ID, P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES (41, '김첫째', 0, 0, 1);
INSERT INTO RESERVE1 (ID, P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES (42, '이둘째', 0, 0, 2);
INSERT INTO RESERVE2 (ID, P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES (43, '박대기', 1, 0, 1);
ALTER SEQUENCE RESERVE1_SEQ RESTART WITH 42;
ALTER SEQUENCE RESERVE2_SEQ RESTART WITH 43;
INSERT INTO SETUP_COMP (ID, COMP_NAME) VALUES (5, '시험 설치업체');
COMMIT;
SEED
    } | sql "$1" >/dev/null
}

# What makes up a database, a line per object, sorted: tables, views, columns, procedures,
# functions, triggers, constraints, indices, exceptions, sequences, roles and grants (the
# clinic logins' grants left out: a new database has no clinics).
outline() { # DATABASE
    rows "$1" "SELECT LINE FROM (
SELECT 'relation ' || TRIM(RDB\$RELATION_NAME) || ' ' || COALESCE(HASH(RDB\$VIEW_SOURCE), 'table') AS LINE
  FROM RDB\$RELATIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'column ' || TRIM(RF.RDB\$RELATION_NAME) || '.' || TRIM(RF.RDB\$FIELD_NAME) || ' '
       || RF.RDB\$FIELD_POSITION || ' ' || F.RDB\$FIELD_TYPE || ' '
       || COALESCE(F.RDB\$CHARACTER_LENGTH, F.RDB\$FIELD_LENGTH) || ' '
       || COALESCE(RF.RDB\$NULL_FLAG, 0) || ' ' || COALESCE(HASH(RF.RDB\$DEFAULT_SOURCE), '-')
  FROM RDB\$RELATION_FIELDS RF
  JOIN RDB\$FIELDS F ON F.RDB\$FIELD_NAME = RF.RDB\$FIELD_SOURCE
  JOIN RDB\$RELATIONS R ON R.RDB\$RELATION_NAME = RF.RDB\$RELATION_NAME
 WHERE COALESCE(R.RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'procedure ' || TRIM(RDB\$PROCEDURE_NAME) || ' ' || HASH(RDB\$PROCEDURE_SOURCE)
  FROM RDB\$PROCEDURES WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'parameter ' || TRIM(P.RDB\$PROCEDURE_NAME) || '.' || TRIM(P.RDB\$PARAMETER_NAME) || ' '
       || P.RDB\$PARAMETER_TYPE || ' ' || P.RDB\$PARAMETER_NUMBER || ' ' || F.RDB\$FIELD_TYPE || ' '
       || COALESCE(F.RDB\$CHARACTER_LENGTH, F.RDB\$FIELD_LENGTH)
  FROM RDB\$PROCEDURE_PARAMETERS P JOIN RDB\$FIELDS F ON F.RDB\$FIELD_NAME = P.RDB\$FIELD_SOURCE
 WHERE COALESCE(P.RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'function ' || TRIM(RDB\$FUNCTION_NAME) || ' ' || HASH(RDB\$FUNCTION_SOURCE)
  FROM RDB\$FUNCTIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'trigger ' || TRIM(RDB\$TRIGGER_NAME) || ' ' || COALESCE(TRIM(RDB\$RELATION_NAME), '-') || ' '
       || RDB\$TRIGGER_TYPE || ' ' || RDB\$TRIGGER_SEQUENCE || ' ' || COALESCE(RDB\$TRIGGER_INACTIVE, 0)
       || ' ' || HASH(RDB\$TRIGGER_SOURCE)
  FROM RDB\$TRIGGERS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'constraint ' || TRIM(RDB\$CONSTRAINT_NAME) || ' ' || TRIM(RDB\$RELATION_NAME) || ' '
       || TRIM(RDB\$CONSTRAINT_TYPE)
  FROM RDB\$RELATION_CONSTRAINTS WHERE RDB\$CONSTRAINT_TYPE <> 'NOT NULL'
UNION ALL
SELECT 'index ' || TRIM(I.RDB\$INDEX_NAME) || ' ' || TRIM(I.RDB\$RELATION_NAME) || ' '
       || COALESCE(I.RDB\$UNIQUE_FLAG, 0) || ' ' || S.RDB\$FIELD_POSITION || ' ' || TRIM(S.RDB\$FIELD_NAME)
  FROM RDB\$INDICES I JOIN RDB\$INDEX_SEGMENTS S ON S.RDB\$INDEX_NAME = I.RDB\$INDEX_NAME
 WHERE COALESCE(I.RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'exception ' || TRIM(RDB\$EXCEPTION_NAME) || ' ' || HASH(RDB\$MESSAGE)
  FROM RDB\$EXCEPTIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'sequence ' || TRIM(RDB\$GENERATOR_NAME)
  FROM RDB\$GENERATORS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'role ' || TRIM(RDB\$ROLE_NAME) FROM RDB\$ROLES WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0
UNION ALL
SELECT 'grant ' || TRIM(RDB\$USER) || ' ' || RDB\$USER_TYPE || ' ' || TRIM(RDB\$PRIVILEGE) || ' '
       || TRIM(RDB\$RELATION_NAME) || ' ' || RDB\$OBJECT_TYPE || ' '
       || COALESCE(TRIM(RDB\$FIELD_NAME), '-') || ' ' || COALESCE(RDB\$GRANT_OPTION, 0)
  FROM RDB\$USER_PRIVILEGES
 WHERE RDB\$USER NOT STARTING WITH '$ORVIX_CLINIC_LOGIN_PREFIX'
   AND RDB\$RELATION_NAME NOT STARTING WITH 'RDB\$' AND RDB\$RELATION_NAME NOT STARTING WITH 'MON\$'
   AND RDB\$RELATION_NAME NOT STARTING WITH 'SEC\$'
) ORDER BY 1;"
}

upgrade() { # DATABASE [options]
    bash "$root/server/upgrade-clinic-logins.sh" "$@"
}

# --- an upgrade that fails half way leaves the database as it was
broken=${databases[2]}
make_old_database "$broken"
printf 'CREATE VIEW WAITING_NAMES AS SELECT P_NAME FROM RESERVE1;\nCOMMIT;\n' | sql "$broken" >/dev/null
outline "$broken" >"$work/broken-before"
rows "$broken" "SELECT ID, P_NAME FROM RESERVE1 ORDER BY ID;" >"$work/broken-rows-before"
if upgrade "$broken" >"$work/broken-log" 2>&1; then
    fail "an upgrade that cannot drop the waiting lists reported success"
fi
grep -q "putting .* back as it was" "$work/broken-log" || fail "no word of the restore: $(cat "$work/broken-log")"
outline "$broken" >"$work/broken-after"
diff -u "$work/broken-before" "$work/broken-after" || fail "the failed upgrade changed the database"
rows "$broken" "SELECT ID, P_NAME FROM RESERVE1 ORDER BY ID;" | diff -u "$work/broken-rows-before" - ||
    fail "the failed upgrade lost waiting patients"

# --- the upgrade of a database in use is refused before anything is done
old=${databases[0]}
make_old_database "$old"
coproc HOLDER { "${isql[@]}" "127.0.0.1:$old"; }
printf 'SELECT 1 FROM RDB$DATABASE;\n' >&"${HOLDER[1]}"
read -r -t 20 _ <&"${HOLDER[0]}" || true
if upgrade "$old" >"$work/busy-log" 2>&1; then
    fail "an upgrade of a database in use went on"
fi
grep -q "stop the programs first" "$work/busy-log" || fail "no reason given: $(cat "$work/busy-log")"
exec {HOLDER[1]}>&-
wait "$HOLDER_PID" || true
[ ! -e "$old.before-clinic-logins.fbk" ] || fail "the refused upgrade made a backup"

# --- the upgrade
upgrade "$old" --old-user "$old_user" >"$work/log" || fail "the upgrade failed: $(cat "$work/log")"
fresh=${databases[1]}
bash "$root/server/create-database.sh" "$fresh" >/dev/null
outline "$old" >"$work/upgraded"
outline "$fresh" >"$work/fresh"
diff -u "$work/fresh" "$work/upgraded" || fail "the upgraded database differs from a new one"

rows "$old" "SELECT 'R1', ID, P_NAME, CALL_BTN, MEMBER_ID FROM RESERVE1_DATA
  UNION ALL SELECT 'R2', ID, P_NAME, CALL_BTN, MEMBER_ID FROM RESERVE2_DATA ORDER BY 1, 2;" |
    tr -s ' ' >"$work/patients"
printf '%s\n' "R1 41 김첫째 0 1" "R1 42 이둘째 0 2" "R2 43 박대기 1 1" |
    diff -u - "$work/patients" || fail "waiting patients were not kept"
rows "$old" "SELECT MEMBER_ID, LOGIN_NAME, ACTIVE FROM CLINIC_LOGIN ORDER BY 1;" | tr -s ' ' >"$work/logins"
printf '%s\n' "1 ${ORVIX_CLINIC_LOGIN_PREFIX}1 1" "2 ${ORVIX_CLINIC_LOGIN_PREFIX}2 1" |
    diff -u - "$work/logins" || fail "the approved clinics (and only they) should have logins"

# --- the shared login is shut out
if printf 'SELECT COUNT(*) FROM RDB$DATABASE;\n' |
    ISC_USER=$old_user ISC_PASSWORD=$old_password "${isql[@]}" "127.0.0.1:$old" >/dev/null 2>&1; then
    fail "the shared login still connects"
fi

# --- a PC of the first clinic enrols with its key and sees its clinic alone
config=$work/pc
mkdir -p "$config"
env -u DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$config" ORVIX_DB_PATH="$old" \
    ORVIX_DB_USER="$ORVIX_ENROL_USER" ORVIX_DB_PASSWORD="$ORVIX_ENROL_PASSWORD" \
    "$ORVIX_BIN_DIR/orvix_setup" --key 700000000000000011 --role desk --name 접수 \
    --company 5 --worker 김설치 >"$work/enrol" || fail "the enrolment failed"
pc_file=$config/Pellam/orvix-db.ini
pc_user=$(sed -n 's/^user=//p' "$pc_file")
pc_password=$(sed -n 's/^password=//p' "$pc_file")
[ "$pc_user" = "${ORVIX_CLINIC_LOGIN_PREFIX}1" ] || fail "the PC holds the login '$pc_user'"
as_pc() {
    printf 'SET HEADING OFF;\n%s\n' "$1" |
        ISC_USER=$pc_user ISC_PASSWORD=$pc_password "${isql[@]}" "127.0.0.1:$old" 2>&1 |
        sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' -e '/^$/d'
}
[ "$(as_pc 'SELECT P_NAME FROM RESERVE1 ORDER BY ID;')" = 김첫째 ] ||
    fail "the clinic sees other waiting patients: $(as_pc 'SELECT P_NAME FROM RESERVE1;')"
as_pc "INSERT INTO RESERVE1 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES ('최새로', 0, 0, 1);
       SELECT ID FROM RESERVE1 WHERE P_NAME = '최새로';" >"$work/new-id"
[ "$(cat "$work/new-id")" = 43 ] || fail "a new patient took the key $(cat "$work/new-id"), not the next one"
as_pc "INSERT INTO RESERVE1 (P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID) VALUES ('남의환자', 0, 0, 2);" >"$work/other" || true
grep -q "CHECK constraint" "$work/other" || fail "a row of another clinic: $(cat "$work/other")"
[ "$(rows "$old" "SELECT COUNT(*) FROM RESERVE1_DATA WHERE P_NAME = '남의환자';")" = 0 ] ||
    fail "a row of another clinic was taken"

# --- a second run changes nothing
outline "$old" >"$work/before-again"
upgrade "$old" >"$work/again" || fail "the second run failed: $(cat "$work/again")"
grep -q "already has clinic logins" "$work/again" || fail "the second run did not see the upgrade"
outline "$old" | diff -u "$work/before-again" - || fail "the second run changed the database"
echo "PASS"
