#!/usr/bin/env bash
# Times a no-change scan (complete previous metadata) next to find over the same tree, and
# SHA-256 of a 1 GiB file next to sha256sum, in one run; prints medians and ratios.
#
# Usage: bench/bench_scan_hash.sh [TREE]
#   TREE       the tree to scan (default /tmp/kestrova-bench-tree, generated when missing)
#   BUILD      build folder holding bench/scan_tool (default: build/ beside this folder)
#   BIG_FILE   the file to hash (default /tmp/kestrova-bench-1g.bin, 1 GiB, made when missing)
#   RUNS       timed runs per command (default 15 for the scan, 7 for the hash)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD:-$here/../build}
tool=$build/bench/scan_tool
tree=${1:-/tmp/kestrova-bench-tree}
big=${BIG_FILE:-/tmp/kestrova-bench-1g.bin}
scan_runs=${RUNS:-15}
hash_runs=${RUNS:-7}

if [ ! -x "$tool" ]; then
  echo "scan_tool is missing: ninja -C $build scan_tool" >&2
  exit 1
fi
[ -d "$tree" ] || python3 "$here/gen_tree.py" "$tree"
[ -f "$big" ] || head -c 1G /dev/urandom >"$big"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" prepare "$tree" "$work/meta.tsv"

hyperfine --style basic --warmup 3 --runs "$scan_runs" --export-json "$work/scan.json" \
  -n scan "$tool scan '$tree' '$work/meta.tsv'" \
  -n find "find '$tree' -printf '%s %T@\n' >/dev/null" \
  -n find-pruned "find '$tree' \\( -name node_modules -o -name .git \\) -prune -o -printf '%s %T@\n' >/dev/null"
hyperfine --style basic --warmup 1 --runs "$hash_runs" --export-json "$work/hash.json" \
  -n kestrova-sha256 "$tool hash '$big'" \
  -n sha256sum "sha256sum '$big'"

python3 - "$work/scan.json" "$work/hash.json" <<'PY'
import json, sys
def medians(path):
    return {r["command"]: r["median"] for r in json.load(open(path))["results"]}
scan = medians(sys.argv[1])
hashing = medians(sys.argv[2])
print()
print(f"scan (no change)   median {scan['scan'] * 1000:8.1f} ms")
print(f"find -printf       median {scan['find'] * 1000:8.1f} ms")
print(f"find, pruned       median {scan['find-pruned'] * 1000:8.1f} ms   (skipping node_modules and .git, as the scan does)")
print(f"scan / find        {scan['scan'] / scan['find']:.2f}x   (target <= 1.50)")
print(f"scan / pruned find {scan['scan'] / scan['find-pruned']:.2f}x")
print(f"sha-256 (ours)     median {hashing['kestrova-sha256'] * 1000:8.1f} ms")
print(f"sha256sum          median {hashing['sha256sum'] * 1000:8.1f} ms")
print(f"sha256sum / ours   {hashing['sha256sum'] / hashing['kestrova-sha256']:.2f}x   (target >= 1.00)")
PY
