#!/usr/bin/env bash
# Soak: "kestrova run" over a generated tree while a scripted editor keeps changing it, for a
# long time. Every minute it records the program's memory (VmRSS, VmHWM) and open descriptors;
# at the end it stops the watch and checks every snapshot: each manifest's blobs exist and hold
# the bytes of their digest, and the newest snapshot restores into an empty folder identical to
# the tree as the editor left it.
#
# Usage: bench/soak.sh [TREE]
#   TREE      the tree to watch (default /tmp/kestrova-soak-tree, 20,000 files, generated when
#             missing; the editor's own files live in its "soak-edits" folder)
#   BUILD     build folder holding kestrova (default: build/ beside this folder)
#   MINUTES   how long the watch runs (default 60)
#   DEBOUNCE  the project's debounce delay in seconds (default 2)
# Prints one line per minute (minute, RSS MiB, peak MiB, descriptors, snapshots) and a verdict.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/kestrova-soak-tree}
minutes=${MINUTES:-60}
debounce=${DEBOUNCE:-2}
scan_interval=300
tree_files=20000

run_pid=
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill "$editor_pid" 2>/dev/null || true
  [ -n "$run_pid" ] && kill -INT "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null || true
  rm -rf "${home:-}" "$tree/soak-edits"
}
trap cleanup EXIT
. "$here/watch_bench_setup.sh" soak
mkdir -p "$tree/soak-edits"

"$kestrova" run &
run_pid=$!
until grep -qs "initial snapshot done project=soak" "$logs"/backend-*.log; do
  kill -0 "$run_pid" 2>/dev/null || { echo "kestrova run ended early" >&2; exit 1; }
  sleep 0.5
done

# The editor: every few seconds a burst like a developer's save, a build's output or a branch
# switch: rewrite files, create and delete some, rename a folder back and forth.
python3 - "$tree" <<'PY' &
import os, random, sys, time
tree = sys.argv[1]
edits = os.path.join(tree, "soak-edits")
rng = random.Random(20261216)
sources = []
for d, _, names in os.walk(tree):
    if "node_modules" in d or ".git" in d or "soak-edits" in d:
        continue
    sources += [os.path.join(d, n) for n in names if n.endswith((".go", ".py", ".ts", ".c"))]
step = 0
while True:
    step += 1
    kind = step % 4
    if kind == 0:    # saves in a few source files
        for path in rng.sample(sources, 3):
            with open(path, "a") as f:
                f.write(f"\n// edit {step}\n")
    elif kind == 1:  # new files
        for i in range(20):
            with open(os.path.join(edits, f"gen-{step}-{i}.go"), "w") as f:
                f.write(f"package gen // {step} {i} {rng.random()}\n" * 20)
    elif kind == 2:  # the oldest generated files deleted
        names = sorted(os.listdir(edits))
        for name in names[: max(0, len(names) - 200)]:
            p = os.path.join(edits, name)
            if os.path.isfile(p):
                os.remove(p)
    else:            # a folder renamed back and forth
        a, b = os.path.join(edits, "moving-a"), os.path.join(edits, "moving-b")
        if not os.path.exists(a) and not os.path.exists(b):
            os.makedirs(a)
            with open(os.path.join(a, "m.go"), "w") as f:
                f.write("package m\n")
        os.rename(a, b) if os.path.exists(a) else os.rename(b, a)
    time.sleep(rng.uniform(1, 8))
PY
editor_pid=$!

printf 'minute  rss_mib  peak_mib  fds  snapshots\n'
for ((m = 1; m <= minutes; m++)); do
  sleep 60
  kill -0 "$run_pid" 2>/dev/null || { echo "kestrova run ended early" >&2; exit 1; }
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$run_pid/status")
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$run_pid/status")
  fds=$(ls "/proc/$run_pid/fd" | wc -l)
  snaps=$("$kestrova" snapshots --project soak | grep -c . || true)
  printf '%6d  %7.1f  %8.1f  %3d  %9d\n' "$m" "$(echo "$rss/1024" | bc -l)" \
    "$(echo "$hwm/1024" | bc -l)" "$fds" "$snaps"
done

kill "$editor_pid"
wait "$editor_pid" 2>/dev/null || true
editor_pid=
# A snapshot of the tree as the editor left it, beside the running watch.
"$kestrova" snapshot --project soak --reason soak-end >/dev/null
kill -INT "$run_pid"
wait "$run_pid"
run_pid=

failed=$(grep -c "snapshot failed" "$logs"/backend-*.log || true)
echo "snapshot failures logged: $failed"
backup=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["projects"][0]["backup_dir"])' \
  "$XDG_CONFIG_HOME/Kestrova/config.json")
python3 - "$backup" <<'PY'
import hashlib, json, os, sys
backup = sys.argv[1]
snaps = sorted(f for f in os.listdir(os.path.join(backup, "snapshots")) if f.endswith(".json"))
bad = 0
seen = set()
for name in snaps:
    manifest = json.load(open(os.path.join(backup, "snapshots", name)))
    for entry in manifest["files"]:
        blob = entry["blob_path"]
        if blob in seen:
            continue
        seen.add(blob)
        data = open(os.path.join(backup, "blobs", blob), "rb").read()
        # A blob is named by the SHA-256 of its bytes: ab/cd/<digest>.blob
        if hashlib.sha256(data).hexdigest() + ".blob" != os.path.basename(blob):
            bad += 1
print(f"snapshots verified: {len(snaps)}, distinct blobs checked: {len(seen)}, bad: {bad}")
sys.exit(1 if bad else 0)
PY
newest=$("$kestrova" snapshots --project soak | head -1 | cut -d' ' -f1)
restored=$home/restored
"$kestrova" restore --project soak --snapshot "$newest" --dest "$restored" >/dev/null
# Every restored file equals the tree's, and the restore holds every file the manifest lists.
python3 - "$tree" "$restored" "$backup/snapshots/$newest.json" <<'PY'
import json, os, sys
tree, restored, manifest = sys.argv[1:]
listed = len(json.load(open(manifest))["files"])
count = differ = 0
for d, _, names in os.walk(restored):
    for n in names:
        p = os.path.join(d, n)
        rel = os.path.relpath(p, restored)
        count += 1
        other = os.path.join(tree, rel)
        if not os.path.isfile(other) or open(p, "rb").read() != open(other, "rb").read():
            differ += 1
            print("differs:", rel, file=sys.stderr)
print(f"newest snapshot restored: {count} of {listed} listed files, {differ} differ from the tree")
sys.exit(1 if differ or count != listed else 0)
PY
[ "$failed" -eq 0 ]
