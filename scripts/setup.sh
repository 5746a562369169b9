#!/usr/bin/env bash
# Installs the build dependencies (Debian 12) when missing, then configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install_packages.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" >/dev/null
cmake --build build
