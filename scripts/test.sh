#!/usr/bin/env bash
# Sets up and builds, then runs every test.
set -euo pipefail
here="$(dirname "$0")"
"$here/setup.sh"
cd "$here/../build"
ctest --output-on-failure -j2 "$@"
