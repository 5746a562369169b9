#!/usr/bin/env bash
# Times restores in one run: a chosen selection of many files against the whole snapshot, and
# restores into a folder that already holds the files (nothing changed, 2 % changed, every
# file's time moved) against a no-change snapshot of the same folder; prints medians and
# same-run ratios.
#
# Usage: bench/bench_restore.sh [TREE]
#   TREE    the generated tree (default /tmp/kestrova-bench-tree, made by gen_tree.py when
#           missing). It is only read: the runs work on SEL, a copy of the files the default
#           rules select in TREE, and on KB, a snapshot of SEL.
#   COUNT   paths in the selection (default 40000; at most the files of SEL)
#   BUILD   build folder holding bench/store_tool (default: build/ beside this folder)
#   RUNS    timed runs per command (default 5)
#   WORK    scratch folder on the file system under test (default: a new folder in /tmp)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
tool=$build/bench/store_tool
tree=${1:-/tmp/kestrova-bench-tree}
count=${COUNT:-40000}
runs=${RUNS:-5}
work=${WORK:-$(mktemp -d /tmp/kestrova-bench-restore.XXXXXX)}

if [ ! -x "$tool" ]; then
  echo "store_tool is missing: ninja -C $build store_tool" >&2
  exit 1
fi
[ -d "$tree" ] || python3 "$here/gen_tree.py" "$tree"
mkdir -p "$work/trash"
# Outputs of earlier runs are moved aside (one rename) and deleted at the end.
aside() { echo "for d in $*; do [ -e \$d ] && mv \$d \$(mktemp -d -p '$work/trash'); done; true"; }
trap 'rm -rf "$work"' EXIT

sel=$work/sel
kb=$work/kb
"$tool" snapshot "$tree" "$work/sel-source" manual >/dev/null
"$tool" restore "$work/sel-source" "$sel" >/dev/null
"$tool" snapshot "$sel" "$kb" manual >/dev/null
files=$(find "$sel" -type f | wc -l)
echo "selected files: $files, $(du -sm "$sel" | cut -f1) MiB; selection of $count paths"

hf() { hyperfine --style basic --runs "$runs" "$@"; }

# 1. Into an empty folder: the chosen first COUNT files of the snapshot, one request per
# path, against the whole snapshot.
hf --export-json "$work/selection.json" \
  --prepare "$(aside "$work/out")" -n whole "$tool restore '$kb' '$work/out'" \
  --prepare "$(aside "$work/out")" -n selection "$tool restore-files '$kb' '$work/out' $count"

# 2. In place, nothing changed: bringing SEL back to the snapshot (compare, restore what
# differs, delete what it lacks), and the whole snapshot restored over SEL as the command
# line's restore does, against a snapshot that finds no change.
hf --warmup 1 --export-json "$work/nochange.json" \
  -n snapshot-auto "$tool snapshot '$sel' '$kb' auto" \
  -n changes "$tool restore-changes '$sel' '$kb'" \
  -n whole "$tool restore '$kb' '$sel'"

# 3. In place, 2 % of the files changed before each run (a line appended to every 50th file).
find "$sel" -type f | sort | awk 'NR % 50 == 0' >"$work/two-percent.txt"
edit="python3 -c 'import sys,time; [open(p.strip(),\"a\").write(\"// %f\\n\" % time.time()) for p in open(sys.argv[1])]' '$work/two-percent.txt'"
hf --export-json "$work/changed.json" \
  --prepare "$edit" -n changes "$tool restore-changes '$sel' '$kb'" \
  --prepare "$edit" -n whole "$tool restore '$kb' '$sel'"

# 4. Every file's time moved, no content changed: nothing can be trusted, every file is read.
hf --export-json "$work/touched.json" \
  --prepare "find '$sel' -type f -exec touch {} +" -n changes "$tool restore-changes '$sel' '$kb'"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def med(name):
    return {r["command"]: r["median"] for r in json.load(open(f"{work}/{name}.json"))["results"]}
selection, same, changed, touched = (med(n) for n in
    ("selection", "nochange", "changed", "touched"))
snap = same["snapshot-auto"]
def line(label, seconds, note=""):
    print(f"{label:48s} {seconds * 1000:9.1f} ms  {note}")
def vs_snap(seconds, target=""):
    return f"/ no-change snapshot {seconds / snap:.2f}x{target}"
print()
line("whole restore into an empty folder", selection["whole"])
line("selection restore into an empty folder", selection["selection"],
     f"selection / whole {selection['selection'] / selection['whole']:.2f}x")
line("no-change automatic snapshot", snap)
for label, seconds in (("change restore in place, nothing changed", same["changes"]),
                       ("whole restore in place, nothing changed", same["whole"]),
                       ("change restore in place, 2 % changed", changed["changes"]),
                       ("whole restore in place, 2 % changed", changed["whole"])):
    line(label, seconds, vs_snap(seconds, " (target <= 2)"))
line("change restore in place, every time moved", touched["changes"], vs_snap(touched["changes"]))
PY
