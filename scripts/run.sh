#!/usr/bin/env bash
# Sets up and builds, then starts kestrova with the given arguments.
set -euo pipefail
here="$(dirname "$0")"
"$here/setup.sh"
exec "$here/../build/kestrova" "$@"
