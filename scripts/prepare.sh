#!/usr/bin/env bash
# What every command of the project needs first: the packages, a build, a running server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/start-firebird.sh"
