#!/usr/bin/env bash
# Runs the kestrova.exe of a Windows zip under wine as a user would: registers a project with a
# Chinese file name, backs it up, changes the file, restores the backed-up version into another
# folder, and checks every byte, in a wine prefix of its own (wine sets the user folders from
# the prefix, so a fresh one is a fresh user).
#   windows_smoke.sh kestrova-<version>-windows-x86_64.zip
set -euo pipefail
zip_file=$1
work=$(mktemp -d)
trap 'wineserver --kill 2>/dev/null; rm -rf "$work"' EXIT
unzip -q "$zip_file" -d "$work/app"
exe=$work/app/kestrova.exe
# Windows paths of the folders below $work, as the program is given them.
winpath() { winepath -w "$1" 2>/dev/null; }

export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1
mkdir -p "$work/project/源码"
kestrova() { wine "$exe" "$@" | tr -d '\r'; }

printf '第一版：你好\n' > "$work/project/源码/说明.txt"
printf 'all:\n\techo ok\n' > "$work/project/Makefile"
version=$(kestrova --version)
echo "$version"
kestrova add --name demo --root "$(winpath "$work/project")" --ext .txt
created=$(kestrova snapshot --project demo)
echo "$created"
case "$created" in *" files=2 "*) ;; *) echo "expected 2 files in the snapshot" >&2; exit 1 ;; esac
snapshot=$(sed -n 's/.* id=\([^ ]*\) .*/\1/p' <<<"$created")
kestrova snapshots --project demo | grep -q "^$snapshot " || { echo "$snapshot not listed" >&2; exit 1; }
printf '第二版\n' > "$work/project/源码/说明.txt"
kestrova restore --project demo --snapshot "$snapshot" --dest "$(winpath "$work/restored")"
cmp "$work/restored/源码/说明.txt" <(printf '第一版：你好\n')
cmp "$work/restored/Makefile" "$work/project/Makefile"
echo "Windows program: backed up and restored 源码/说明.txt byte for byte"
