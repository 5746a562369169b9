#!/usr/bin/env bash
# Makes the Debian package from the build folder (BUILD, default build/, configured and built
# by scripts/setup.sh) and checks it: lintian, then installs it, runs the installed commands
# and removes it again (when run as root, or with sudo). Prints the package's path last.
#   KEEP_INSTALLED=1  leave the package installed
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build}"

sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
if ! command -v lintian >/dev/null; then
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian >/dev/null
fi

cmake --build "$build" --target kestrova kestrova_docs
rm -f "$build"/kestrova_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/kestrova_*_amd64.deb)"

# Errors and warnings fail; the README says why the remaining notes stay.
if ! report="$(lintian --fail-on error,warning "$deb" 2>&1)"; then
  echo "$report" >&2
  exit 1
fi

$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
installed_version="$(/usr/bin/kestrova --version)"
expected="Kestrova $(dpkg-deb -f "$deb" Version)"
if [ "$installed_version" != "$expected" ]; then
  echo "installed kestrova says '$installed_version', expected '$expected'" >&2
  exit 1
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/src"
echo 'package main' >"$home/src/main.go"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
  /usr/bin/kestrova add --name demo --root "$home/src" >/dev/null
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
  /usr/bin/kestrova snapshot --project demo >/dev/null
man -w kestrova >/dev/null 2>&1 || [ -f /usr/share/man/man1/kestrova.1.gz ]
if [ -z "${KEEP_INSTALLED:-}" ]; then
  $sudo dpkg --purge kestrova >/dev/null
  if [ -e /usr/bin/kestrova ] || [ -e /usr/share/doc/kestrova ]; then
    echo "files of kestrova left after removal" >&2
    exit 1
  fi
fi
echo "$deb"
