#!/usr/bin/env bash
# Times a no-change scan that follows git's ignore rules next to one with the extension list,
# over the benchmark tree made a git repository (every file committed but what its .gitignore
# leaves out); prints medians and their ratio.
#
# Usage: bench/bench_gitignore.sh [TREE]
#   TREE   the repository (default /tmp/kestrova-bench-git, made from gen_tree.py when missing)
#   BUILD  build folder holding bench/scan_tool (default: build/ beside this folder)
#   RUNS   timed runs per command (default 15)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
tool=$build/bench/scan_tool
tree=${1:-/tmp/kestrova-bench-git}
runs=${RUNS:-15}

if [ ! -x "$tool" ]; then
  echo "scan_tool is missing: ninja -C $build scan_tool" >&2
  exit 1
fi
if [ ! -d "$tree/.git/objects" ]; then
  python3 "$here/gen_tree.py" "$tree"
  # The generator's .git folder is files named like a repository's, not one.
  rm -rf "$tree/.git"
  printf 'node_modules/\n*.bin\n*.log\n*.tmp\n' >"$tree/.gitignore"
  git -C "$tree" init -q .
  git -C "$tree" add -A
  git -C "$tree" -c user.name=bench -c user.email=bench@example.com commit -q -m tree
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" prepare "$tree" "$work/lists.tsv"
"$tool" prepare "$tree" "$work/git.tsv" gitignore

hyperfine --style basic --warmup 3 --runs "$runs" --export-json "$work/scan.json" \
  -n lists "$tool scan '$tree' '$work/lists.tsv'" \
  -n gitignore "$tool scan '$tree' '$work/git.tsv' gitignore"

python3 - "$work/scan.json" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
lists, git = results["lists"], results["gitignore"]
print(f"scan with the lists: {lists * 1000:.1f} ms, following .gitignore: {git * 1000:.1f} ms, "
      f"ratio {git / lists:.2f}x")
PY
