#!/usr/bin/env bash
# Times the snapshot engine next to restic, cp -a and find on the same files, in one run, and
# measures peak memory; prints medians and ratios.
#
# Usage: bench/bench_store.sh [TREE]
#   TREE    the generated tree (default /tmp/kestrova-bench-tree, made by gen_tree.py when
#           missing). Every tool works on SEL, a copy of the files the default rules select in
#           TREE, so that all of them handle exactly the same files.
#   BUILD   build folder holding bench/store_tool (default: build/ beside this folder)
#   RUNS    timed runs per command (default 5)
#   WORK    scratch folder on the file system under test (default: a new folder in /tmp)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/kestrova-bench-tree}
. "$here/store_bench_setup.sh" store

# A test-only restic repository password; restic wants one.
export RESTIC_PASSWORD_FILE=$work/restic-password
echo "bench-only-password" >"$RESTIC_PASSWORD_FILE"
export RESTIC_CACHE_DIR=$work/restic-cache

kb=$work/kb
repo=$work/repo
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# Peak memory of a first snapshot of the whole tree (default rules); its backup folder serves
# the no-change runs on the tree below.
snapshot_kib=$(rss "$tool" snapshot "$tree" "$work/tree-backup" manual)

# 1. First snapshot into an empty backup folder / repository / copy.
hf --export-json "$work/first.json" \
  --prepare "$(aside "$kb")" -n kestrova "$tool snapshot '$sel' '$kb' manual" \
  --prepare "$(aside "$repo") && restic init -q --repo '$repo'" \
  -n restic "restic -q --repo '$repo' backup --compression off '$sel'" \
  --prepare "$(aside "$work/cp")" -n cp "cp -a '$sel' '$work/cp'"

# 2. No change: the backup folder and the repository keep the snapshot of step 1. On SEL all
# three see the same files; on the whole tree find also lists what the rules skip.
hf --warmup 1 --export-json "$work/nochange.json" \
  -n kestrova-auto "$tool snapshot '$sel' '$kb' auto" \
  -n kestrova-manual "$tool snapshot '$sel' '$kb' manual" \
  -n restic "restic -q --repo '$repo' backup --compression off '$sel'" \
  -n find "find '$sel' -printf '%s %T@\n' >/dev/null" \
  -n kestrova-auto-tree "$tool snapshot '$tree' '$work/tree-backup' auto" \
  -n kestrova-manual-tree "$tool snapshot '$tree' '$work/tree-backup' manual" \
  -n find-tree "find '$tree' -printf '%s %T@\n' >/dev/null"

# 3. 2 % of the files changed before each run (a line appended to every 50th file).
hf --export-json "$work/changed.json" \
  --prepare "$edit_two_percent" -n kestrova "$tool snapshot '$sel' '$kb' auto" \
  --prepare "$edit_two_percent" -n restic "restic -q --repo '$repo' backup --compression off '$sel'"

# 4. Restore of the newest snapshot into an empty folder, next to cp -a.
hf --export-json "$work/restore.json" \
  --prepare "$(aside "$work/restored")" -n kestrova "$tool restore '$kb' '$work/restored'" \
  --prepare "$(aside "$work/cp")" -n cp "cp -a '$sel' '$work/cp'"

# 5. Pruning 1 of 200 snapshots of a 10,000-file project, with orphan collection.
python3 "$here/gen_tree.py" "$work/tree10k" 10000 >/dev/null
"$tool" history "$work/tree10k" "$work/history" 200 >/dev/null
"$tool" read-manifests "$work/history" | tee "$work/read-manifests.txt"
hf --export-json "$work/prune.json" \
  --prepare "$(aside "$work/pruned") && cp -a '$work/history' '$work/pruned'" \
  -n kestrova-prune "$tool prune '$work/tree10k' '$work/pruned' 199"

# 6. Peak memory of the restore of one 2 GiB file.
mkdir -p "$work/big"
head -c 2G /dev/urandom >"$work/big/data.sqlite"
"$tool" snapshot "$work/big" "$work/big-backup" manual >/dev/null
restore_kib=$(rss "$tool" restore "$work/big-backup" "$work/big-restored")
cmp "$work/big/data.sqlite" "$work/big-restored/data.sqlite"

python3 - "$work" "$snapshot_kib" "$restore_kib" "$here" <<'PY'
import sys
work, snapshot_kib, restore_kib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from medians import medians, line
first, same, changed, restored, pruned = (medians(work, n) for n in
                                          ("first", "nochange", "changed", "restore", "prune"))
print()
line("first snapshot", first["kestrova"])
line("restic backup --compression off", first["restic"],
     f"restic / ours {first['restic'] / first['kestrova']:.2f}x (target >= 1.5)")
line("cp -a", first["cp"], f"ours / cp {first['kestrova'] / first['cp']:.2f}x (target <= 1.5)")
line("no-change automatic snapshot", same["kestrova-auto"],
     f"ours / find {same['kestrova-auto'] / same['find']:.2f}x (target <= 2); "
     f"restic / ours {same['restic'] / same['kestrova-auto']:.2f}x (target >= 4)")
line("no-change manual snapshot", same["kestrova-manual"],
     f"ours / find {same['kestrova-manual'] / same['find']:.2f}x (target <= 3)")
line("restic no-change backup", same["restic"])
line("find -printf", same["find"])
line("no-change automatic snapshot, tree", same["kestrova-auto-tree"],
     f"ours / find tree {same['kestrova-auto-tree'] / same['find-tree']:.2f}x (target <= 1.5)")
line("no-change manual snapshot, tree", same["kestrova-manual-tree"],
     f"ours / find tree {same['kestrova-manual-tree'] / same['find-tree']:.2f}x (target <= 3)")
line("find -printf, tree", same["find-tree"])
line("snapshot after 2 % changed", changed["kestrova"],
     f"restic / ours {changed['restic'] / changed['kestrova']:.2f}x (target >= 3)")
line("restic after 2 % changed", changed["restic"])
line("restore into an empty folder", restored["kestrova"],
     f"ours / cp {restored['kestrova'] / restored['cp']:.2f}x (target <= 1.5)")
line("cp -a", restored["cp"])
line("prune 1 of 200 (10k files)", pruned["kestrova-prune"], "(target < 1500 ms)")
print(f"peak memory, snapshot of the tree      {snapshot_kib / 1024:9.1f} MiB  (target < 100)")
print(f"peak memory, restore of a 2 GiB file   {restore_kib / 1024:9.1f} MiB  (target < 64)")
PY
