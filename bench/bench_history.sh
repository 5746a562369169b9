#!/usr/bin/env bash
# A file's history, a search across versions and the differences between two versions, through
# the kestrova command line on 200 format 2 snapshots of the 50,000-file tree (2 files edited
# before each); and what reading a snapshot's git context costs on that tree. Prints medians.
#
# Usage: bench/bench_history.sh [TREE]
#   TREE, BUILD, RUNS, WORK as for bench_store.sh (store_bench_setup.sh)
#   PATTERN  a search pattern (default: "util"); GLOB a broad one (default: "*.java")
# The line differences of one 10,000-line file are measured by build/bench/text_diff_bench.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/kestrova-bench-tree}
. "$here/store_bench_setup.sh" history
kestrova=$build/kestrova
pattern=${PATTERN:-util}
glob=${GLOB:-*.java}

# A home of its own: the project "bench" on a copy of the selection, its backup folder in
# format 2 where the configuration puts it, filled by store_tool with the same rules.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.local/state
project=$work/project
cp -a "$sel" "$project"
"$kestrova" add --name bench --root "$project" --format 2 >/dev/null
backup=$HOME/CodeBackups/bench
"$tool" snapshot "$project" "$backup" manual >/dev/null
"$tool" history "$project" "$backup" 199 >/dev/null
ids=$("$kestrova" snapshots --project bench | cut -d' ' -f1)
first=$(echo "$ids" | tail -1)
last=$(echo "$ids" | head -1)
file=$(head -1 "$work/two-percent.txt")
file=${file#"$sel/"}
echo "versions: $(echo "$ids" | wc -l); history of $file: $("$kestrova" history --project bench "$file" | tail -n +2 | wc -l) version(s)"
echo "search '$pattern': $("$kestrova" find --project bench "$pattern" | wc -l) path(s);" \
     "'$glob': $("$kestrova" find --project bench "$glob" | wc -l) path(s)"
echo "files differing from the first to the last version:" \
     "$("$kestrova" diff --project bench --snapshot "$first" --to "$last" --name-status | wc -l)"

hf --warmup 1 --export-json "$work/history.json" \
  -n history "$kestrova history --project bench '$file'" \
  -n find "$kestrova find --project bench '$pattern'" \
  -n find-glob "$kestrova find --project bench '$glob'" \
  -n diff-files "$kestrova diff --project bench --snapshot $first --to $last --name-status" \
  -n diff-lines "$kestrova diff --project bench --snapshot $first --to $last" \
  -n snapshots "$kestrova snapshots --project bench"

# The git context: the project as a git work tree with 2 % of its files edited.
git -C "$project" init -q -b main
git -C "$project" add -A
git -C "$project" -c user.name=bench -c user.email=bench@example.com commit -q -m tree
sed "s|^$sel/|$project/|" "$work/two-percent.txt" >"$work/two-percent-project.txt"
python3 -c 'import sys; [open(p.strip(), "a").write("// edited\n") for p in open(sys.argv[1])]' \
  "$work/two-percent-project.txt"
hf --warmup 1 --export-json "$work/git.json" \
  -n context "$tool git-context '$project'" \
  -n status-tracked "git -C '$project' status --porcelain -uno" \
  -n status-untracked "git -C '$project' status --porcelain -uall"
"$tool" git-context "$project"

python3 - "$work" "$here" <<'PY'
import sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from medians import medians, line
h, g = medians(work, "history"), medians(work, "git")
print()
line("one file's history, 200 versions", h["history"], "target <= 300 ms")
line("search, a part of a path", h["find"], "target <= 1 s")
line("search, a broad glob", h["find-glob"])
line("files differing between two versions", h["diff-files"], "target <= 300 ms")
line("the same with every line difference", h["diff-lines"])
line("snapshot list, 200 versions", h["snapshots"])
line("git context (tracked files only)", g["context"])
line("git status -uno", g["status-tracked"])
line("git status -uall (untracked too)", g["status-untracked"])
PY
