#!/usr/bin/env bash
# Times restores in one run: a chosen selection of many files against the whole snapshot, and
# restores into a folder that already holds the files (nothing changed, 2 % changed, every
# file's time moved) against a no-change snapshot of an untouched copy; prints medians and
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
tree=${1:-/tmp/kestrova-bench-tree}
count=${COUNT:-40000}
. "$here/store_bench_setup.sh" restore

kb=$work/kb
"$tool" snapshot "$sel" "$kb" manual >/dev/null
echo "selection of $count paths"
# An untouched copy of SEL with its own backup folder: its no-change snapshot is timed in the
# same runs as each restore in place, next to it.
ref=$work/ref
cp -a "$sel" "$ref"
"$tool" snapshot "$ref" "$work/ref-kb" manual >/dev/null
nochange="$tool snapshot '$ref' '$work/ref-kb' auto"

# 1. Into an empty folder: the chosen first COUNT files of the snapshot, one request per
# path, against the whole snapshot.
hf --export-json "$work/selection.json" \
  --prepare "$(aside "$work/out")" -n whole "$tool restore '$kb' '$work/out'" \
  --prepare "$(aside "$work/out")" -n selection "$tool restore-files '$kb' '$work/out' $count"

# 2. In place, nothing changed: bringing SEL back to the snapshot (compare, restore what
# differs, delete what it lacks), and the whole snapshot restored over SEL as the command
# line's restore does, against a snapshot that finds no change.
hf --warmup 1 --export-json "$work/nochange.json" \
  -n snapshot-auto "$nochange" \
  -n changes "$tool restore-changes '$sel' '$kb'" \
  -n whole "$tool restore '$kb' '$sel'"

# 3. In place, 2 % of the files changed before each run (a line appended to every 50th file).
hf --export-json "$work/changed.json" \
  --prepare true -n snapshot-auto "$nochange" \
  --prepare "$edit_two_percent" -n changes "$tool restore-changes '$sel' '$kb'" \
  --prepare "$edit_two_percent" -n whole "$tool restore '$kb' '$sel'"

# 4. Every file's time moved, no content changed: nothing can be trusted, every file is read.
hf --export-json "$work/touched.json" \
  --prepare true -n snapshot-auto "$nochange" \
  --prepare "find '$sel' -type f -exec touch {} +" -n changes "$tool restore-changes '$sel' '$kb'"

python3 - "$work" "$here" <<'PY'
import functools, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from medians import medians, line
selection, same, changed, touched = (medians(work, n) for n in
    ("selection", "nochange", "changed", "touched"))
line = functools.partial(line, width=52)
print()
line("whole restore into an empty folder", selection["whole"])
line("selection restore into an empty folder", selection["selection"],
     f"selection / whole {selection['selection'] / selection['whole']:.2f}x")
# Each restore in place against the no-change snapshot timed in the same hyperfine run.
for what, run, target in (("nothing changed", same, " (target <= 2)"),
                          ("2 % changed", changed, " (target <= 2)"),
                          ("every time moved", touched, "")):
    snap = run["snapshot-auto"]
    line(f"no-change automatic snapshot ({what} run)", snap)
    for name in ("changes", "whole"):
        if name in run:
            label = f"{'change' if name == 'changes' else 'whole'} restore in place, {what}"
            line(label, run[name], f"/ no-change snapshot {run[name] / snap:.2f}x{target}")
PY
