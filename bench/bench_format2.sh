#!/usr/bin/env bash
# Repository format 2 next to format 1 and restic on the 50,000-file tree, in one run: bytes a
# snapshot adds, lists of 200 snapshots, repository size on real source (a git history), first
# snapshot and whole restore next to cp -a, listing 200 snapshots, orphan collection after
# pruning one of 200, peak memory. Prints medians.
#
# Usage: bench/bench_format2.sh [TREE]
#   TREE, BUILD, RUNS, WORK as for bench_store.sh (store_bench_setup.sh)
#   GIT_SOURCE  a git repository whose last HISTORY commits are replayed as real source edits
#               (default: the repository holding this script); HISTORY defaults to 100
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/kestrova-bench-tree}
. "$here/store_bench_setup.sh" format2
git_source=${GIT_SOURCE:-$(git -C "$here" rev-parse --show-toplevel)}
history=${HISTORY:-100}

export RESTIC_PASSWORD_FILE=$work/restic-password
echo "bench-only-password" >"$RESTIC_PASSWORD_FILE"
export RESTIC_CACHE_DIR=$work/restic-cache

f1=$work/format1
f2=$work/format2
repo=$work/restic
compact() { echo "mkdir -p '$1' && echo '{\"format\":2}' >'$1/format.json'"; }
bytes() { du -sb "$1" | cut -f1; }
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
# Makes folder $2 hold what $1 holds, rewriting only files whose bytes differ, so unchanged
# files keep their times as they do in a working copy.
sync_tree() {
  python3 - "$1" "$2" <<'PY'
import os, shutil, sys
src, dst = sys.argv[1], sys.argv[2]
wanted = set()
for base, dirs, files in os.walk(src):
    for name in files:
        rel = os.path.relpath(os.path.join(base, name), src)
        wanted.add(rel)
        s, d = os.path.join(src, rel), os.path.join(dst, rel)
        if os.path.islink(s):
            continue
        data = open(s, "rb").read()
        if os.path.isfile(d) and open(d, "rb").read() == data:
            continue
        os.makedirs(os.path.dirname(d), exist_ok=True)
        open(d, "wb").write(data)
for base, dirs, files in os.walk(dst):
    for name in files:
        full = os.path.join(base, name)
        if os.path.relpath(full, dst) not in wanted:
            os.remove(full)
PY
}
results=$work/results.txt
: >"$results"
note() { echo "$*" | tee -a "$results"; }

# 1. First snapshot into an empty folder / repository / copy; restic compresses (auto), as
# format 2 does.
hf --export-json "$work/first.json" \
  --prepare "$(aside "$f1")" -n format1 "$tool snapshot '$sel' '$f1' manual" \
  --prepare "$(aside "$f2") && $(compact "$f2")" -n format2 "$tool snapshot '$sel' '$f2' manual" \
  --prepare "$(aside "$repo") && restic init -q --repo '$repo'" \
  -n restic "restic -q --repo '$repo' backup '$sel'" \
  --prepare "$(aside "$work/cp")" -n cp "cp -a '$sel' '$work/cp'"
note "first snapshot bytes: format1 $(bytes "$f1") format2 $(bytes "$f2") restic $(bytes "$repo")"

# 2. Bytes a snapshot adds: nothing changed, then 2 % of the files edited (the same edit for
# all three).
added() {  # label, then one command per store: measures what each adds
  local label=$1
  local a1 a2 ar l1 l2
  a1=$(bytes "$f1"); l1=$(bytes "$f1/snapshots")
  "$tool" snapshot "$sel" "$f1" manual >/dev/null
  a1=$(($(bytes "$f1") - a1)); l1=$(($(bytes "$f1/snapshots") - l1))
  a2=$(bytes "$f2"); l2=$(bytes "$f2/snapshots")
  "$tool" snapshot "$sel" "$f2" manual >/dev/null
  a2=$(($(bytes "$f2") - a2)); l2=$(($(bytes "$f2/snapshots") - l2))
  ar=$(bytes "$repo"); restic -q --repo "$repo" backup "$sel" >/dev/null; ar=$(($(bytes "$repo") - ar))
  note "$label added bytes: format1 $a1 format2 $a2 restic $ar format1-list $l1 format2-list $l2"
}
for run in $(seq "$runs"); do added "no-change"; done
for run in $(seq "$runs"); do eval "$edit_two_percent"; added "two-percent"; done

# 3. Peak memory of a first snapshot and of one with nothing changed, in each format.
for format in 1 2; do
  dir=$work/memory$format
  if [ "$format" = 2 ]; then eval "$(compact "$dir")"; fi
  note "format$format peak KiB: first $(rss "$tool" snapshot "$sel" "$dir" manual)" \
       "unchanged $(rss "$tool" snapshot "$sel" "$dir" manual)"
done

# 4. Whole restore of the newest snapshot into an empty folder, next to cp -a.
hf --export-json "$work/restore.json" \
  --prepare "$(aside "$work/restored")" -n format1 "$tool restore '$f1' '$work/restored'" \
  --prepare "$(aside "$work/restored")" -n format2 "$tool restore '$f2' '$work/restored'" \
  --prepare "$(aside "$work/cp")" -n cp "cp -a '$sel' '$work/cp'"

# 5. 200 snapshots in format 2, each after editing 2 files, on a copy of the selection. Format
# 1 writes the same full manifest every time, so its 200 lists are 200 times one manifest.
cp -a "$sel" "$work/sel200"
eval "$(compact "$work/h200")"
"$tool" history "$work/sel200" "$work/h200" 200 >/dev/null
manifest1=$(stat -c %s "$(ls "$f1"/snapshots/*.json | tail -1)")
note "lists of 200 snapshots: format2 $(bytes "$work/h200/snapshots")" \
     "format1 $((200 * manifest1)) (200 x $manifest1)"
hf --warmup 1 --export-json "$work/list.json" -n list-200 "$tool list '$work/h200'"
hf --export-json "$work/prune.json" \
  --prepare "$(aside "$work/pruned") && cp -a '$work/h200' '$work/pruned'" \
  -n prune-1-of-200 "$tool prune '$work/sel200' '$work/pruned' 199" \
  -n cleanup-1-of-200 "$tool cleanup '$work/sel200' '$work/pruned' 199"

# 6. Real source: the last commits of a git history replayed into one folder (unchanged files
# keep their times, as an editor leaves them), a snapshot after each, in both formats.
src=$work/git-tree
mkdir -p "$src" "$work/git-export"
eval "$(compact "$work/git2")"
for commit in $(git -C "$git_source" rev-list --reverse -n "$history" HEAD); do
  rm -rf "$work/git-export" && mkdir "$work/git-export"
  git -C "$git_source" archive "$commit" | tar -x -C "$work/git-export"
  sync_tree "$work/git-export" "$src"
  "$tool" snapshot "$src" "$work/git1" manual >/dev/null
  "$tool" snapshot "$src" "$work/git2" manual >/dev/null
done
note "git history of $history commits ($(find "$src" -type f | wc -l) files):" \
     "format1 $(bytes "$work/git1") format2 $(bytes "$work/git2") bytes"

python3 - "$work" "$here" <<'PY'
import sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from medians import medians, line
import statistics
first, restored, listed, pruned = (medians(work, n) for n in ("first", "restore", "list", "prune"))
print()
for name in ("format1", "format2", "restic"):
    line(f"first snapshot, {name}", first[name], f"{first[name] / first['cp']:.2f}x cp -a")
line("cp -a", first["cp"])
for name in ("format1", "format2"):
    line(f"whole restore, {name}", restored[name], f"{restored[name] / restored['cp']:.2f}x cp -a")
line("list 200 snapshots, format2", listed["list-200"])
line("prune 1 of 200 as after a snapshot, format2", pruned["prune-1-of-200"])
line("cleanup to 199 of 200 (every blob walked), format2", pruned["cleanup-1-of-200"])
added = {}
for row in open(f"{work}/results.txt"):
    if " added bytes: " in row:
        label, rest = row.split(" added bytes: ")
        parts = rest.split()
        for key, value in zip(parts[::2], parts[1::2]):
            added.setdefault((label, key), []).append(int(value))
for (label, key), values in sorted(added.items()):
    print(f"{label:12s} {key:8s} median {statistics.median(values):12.0f} bytes added")
print(open(f"{work}/results.txt").read())
PY
