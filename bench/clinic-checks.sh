#!/usr/bin/env bash
# The cost of the server's clinic checks, in one run: the desk's Enter -> list (the desk
# alone), and the TV's call -> banner with the server's CPU while 100 simulated clinics work
# beside it (each with its own login), against the test database and against a copy of it
# without the checks (without-clinic-checks.sql), in turns: without, with, without, with, ...
#
#   clinic-checks.sh [CLINICS] [CALLS] [NAMES] [ROUNDS]
# Runs in the test environment (bench/run.sh, or after sourcing scripts/test-env.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${BUILD_DIR:?}/bench
checked=$ORVIX_DB_PATH
unchecked=$(dirname "$checked")/orvix_bench_unchecked.fdb
clinics=${1:-100}
calls=${2:-100}
names=${3:-200}
rounds=${4:-3}

drop_unchecked() {
    printf 'DROP DATABASE;\n' | isql-fb -q "127.0.0.1:$unchecked" >/dev/null 2>&1 || rm -f "$unchecked"
}
drop_unchecked
trap drop_unchecked EXIT
gbak -b -g "127.0.0.1:$checked" stdout | gbak -c stdin "127.0.0.1:$unchecked"
isql-fb -q -bail -ch UTF8 "127.0.0.1:$unchecked" <"$here/without-clinic-checks.sql"

export ORVIX_VLC_ARGS=${ORVIX_VLC_ARGS:---vout=dummy --aout=dummy}
for round in $(seq 1 "$rounds"); do
    for db in "$unchecked" "$checked"; do
        if [ "$db" = "$checked" ]; then kind=with; else kind=without; fi
        echo "== round $round, $kind the clinic checks"
        ORVIX_DB_PATH=$db "$bench/bench_client_lists" enter "$names"
        ORVIX_DB_PATH=$db "$bench/bench_display_call" clinics "$clinics" clinic "$calls"
    done
done
