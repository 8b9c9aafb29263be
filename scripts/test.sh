#!/usr/bin/env bash
# The whole test suite from a fresh Debian 12 machine, as root: installs what is missing,
# builds, starts Firebird, creates a fresh test database and a virtual display, runs ctest.
# Arguments go to ctest (e.g. -L db, -R tst_data_module).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

bash "$root/scripts/prepare.sh"
# shellcheck source=scripts/test-env.sh
source "$root/scripts/test-env.sh"

cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
