# The set-up that the store_tool benchmarks share, sourced with a name for the scratch folder
# after `here` (this folder) and `tree` are set. Sets build, tool, runs and work (BUILD, RUNS
# and WORK as the scripts describe), generates TREE when missing, removes WORK at the end, and
# makes SEL ($sel), a copy of the files the default rules select in TREE, so that every tool
# handles exactly the same files; $edit_two_percent appends a line to every 50th file of SEL.
build=${BUILD:-$here/../build}
tool=$build/bench/store_tool
runs=${RUNS:-5}
work=${WORK:-$(mktemp -d "/tmp/kestrova-bench-$1.XXXXXX")}

if [ ! -x "$tool" ]; then
  echo "store_tool is missing: ninja -C $build store_tool" >&2
  exit 1
fi
[ -d "$tree" ] || python3 "$here/gen_tree.py" "$tree"
mkdir -p "$work/trash"
# Deleting tens of thousands of files is slow on some file systems; outputs of earlier runs
# are moved aside (one rename) and deleted at the end.
aside() { echo "for d in $*; do [ -e \$d ] && mv \$d \$(mktemp -d -p '$work/trash'); done; true"; }
trap 'rm -rf "$work"' EXIT
hf() { hyperfine --style basic --runs "$runs" "$@"; }

sel=$work/sel
"$tool" snapshot "$tree" "$work/sel-source" manual >/dev/null
"$tool" restore "$work/sel-source" "$sel" >/dev/null
echo "selected files: $(find "$sel" -type f | wc -l), $(du -sm "$sel" | cut -f1) MiB"

find "$sel" -type f | sort | awk 'NR % 50 == 0' >"$work/two-percent.txt"
edit_two_percent="python3 -c 'import sys,time; [open(p.strip(),\"a\").write(\"// %f\\n\" % time.time()) for p in open(sys.argv[1])]' '$work/two-percent.txt'"
