#!/usr/bin/env bash
# Cross-builds the core, the command line and their tests for 64-bit Windows with mingw-w64,
# packs kestrova.exe into its zip, runs the zip's program through a backup and a restore, and
# runs every test program under wine. Arguments go to each test program (--gtest_filter=...).
#   KESTROVA_WINDOWS_DEPS  where scripts/setup_windows.sh keeps the libraries it builds
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
export KESTROVA_WINDOWS_DEPS=${KESTROVA_WINDOWS_DEPS:-$repo/build-windows-deps}
./scripts/setup_windows.sh

build=$repo/build-windows
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# No debug information: it would make the link of every test program several times slower.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
      -DKESTROVA_WINDOWS_DEPS="$KESTROVA_WINDOWS_DEPS" -DKESTROVA_GUI=OFF -DKESTROVA_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g0 -DNDEBUG" \
      "${launcher[@]}" >/dev/null
cmake --build "$build"
rm -f "$build"/kestrova-*-windows-x86_64.zip
(cd "$build" && cpack -G ZIP >/dev/null)
zip_file=$(ls "$build"/kestrova-*-windows-x86_64.zip)

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1

"$repo/scripts/windows_smoke.sh" "$zip_file"

# Known failures (tests/windows_known_failures.txt) are left out, and said so.
known=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' tests/windows_known_failures.txt | paste -sd: -)
[ -n "$known" ] && echo "leaving out the known Windows failures: ${known//:/ }"
failed=()
for program in "$build"/tests/test_*.exe; do
  name=$(basename "$program" .exe)
  echo "== $name"
  start=$(date +%s)
  # A hung program fails within 15 minutes rather than holding CI.
  if ! (cd "$build/tests" && timeout 900 wine "$program" --gtest_brief=1 ${known:+--gtest_filter=-$known} "$@"); then
    failed+=("$name")
  fi
  echo "   $name: $(( $(date +%s) - start )) s"
done
wineserver --kill || true
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed under wine: ${failed[*]}" >&2
  exit 1
fi
echo "every Windows test passed under wine; $(basename "$zip_file") made"
