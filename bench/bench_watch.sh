#!/usr/bin/env bash
# Runs "kestrova run" over the generated tree in a scratch home and measures: the folders
# watched, CPU while nothing changes, peak memory, and the time from the last write of a
# 10-file edit to the new manifest on disk.
#
# Usage: bench/bench_watch.sh [TREE]
#   TREE      the tree to watch (default /tmp/kestrova-bench-tree, generated when missing;
#             the edits add files below it and remove them again at the end)
#   BUILD     build folder holding kestrova (default: build/ beside this folder)
#   DEBOUNCE  the project's debounce delay in seconds (default 2)
#   IDLE      seconds of idle CPU measurement (default 60)
#   EDITS     number of 10-file edits timed (default 7)
#   FORMAT    the project's repository format, 1 or 2 (default: the program's default)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-/tmp/kestrova-bench-tree}
debounce=${DEBOUNCE:-2}
idle=${IDLE:-60}
edits=${EDITS:-7}
scan_interval=3600  # no periodic scan inside the measurement

run_pid=
cleanup() {
  [ -n "$run_pid" ] && kill -INT "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null || true
  find "$tree" -name 'kestrova-watch-bench-*' -delete 2>/dev/null || true
  rm -rf "${home:-}"
}
trap cleanup EXIT
. "$here/watch_bench_setup.sh" bench

start=$(date +%s.%N)
"$kestrova" run &
run_pid=$!
until grep -qs "initial snapshot done project=bench" "$logs"/backend-*.log; do
  kill -0 "$run_pid" 2>/dev/null || { echo "kestrova run ended early" >&2; exit 1; }
  sleep 0.2
done
ready=$(date +%s.%N)

python3 - "$run_pid" "$tree" "$home/CodeBackups/bench/snapshots" "$debounce" "$idle" "$edits" \
  "$start" "$ready" "$logs" <<'PY'
import datetime, glob, os, statistics, sys, time

pid, tree, snapshots = int(sys.argv[1]), sys.argv[2], sys.argv[3]
debounce, idle, edits = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
startup = float(sys.argv[8]) - float(sys.argv[7])
tick = os.sysconf("SC_CLK_TCK")

def cpu_seconds():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime + stime

def status(key):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(key + ":"):
            return line.split()[1:]

def watches():
    count = 0
    for fd in os.listdir(f"/proc/{pid}/fdinfo"):
        try:
            count += sum(1 for l in open(f"/proc/{pid}/fdinfo/{fd}") if l.startswith("inotify wd:"))
        except OSError:
            pass
    return count

# Idle: nothing changes below the tree.
time.sleep(2)
cpu0, wall0 = cpu_seconds(), time.monotonic()
time.sleep(idle)
idle_cpu = cpu_seconds() - cpu0
idle_wall = time.monotonic() - wall0

# The peak so far is the start-up snapshot's; reset it to see what the edits' attempts take.
startup_peak_kib = int(status("VmHWM")[0])
idle_rss_kib = int(status("VmRSS")[0])
with open(f"/proc/{pid}/clear_refs", "w") as f:
    f.write("5")

# Edits: ten files in ten different folders, then the time until a new manifest appears.
folders = sorted({root for root, dirs, files in os.walk(tree)
                  if "node_modules" not in root and "/.git" not in root and files})[:: 97][:10]
latencies = []
for round_ in range(edits):
    before = set(os.listdir(snapshots))
    for i, folder in enumerate(folders):
        with open(os.path.join(folder, f"kestrova-watch-bench-{i}.go"), "w") as f:
            f.write(f"package bench // round {round_} file {i}\n" * 50)
    last_write = time.monotonic()
    while True:
        new = set(os.listdir(snapshots)) - before
        if any(n.endswith(".json") and ".kestrova-tmp-" not in n for n in new):
            latencies.append(time.monotonic() - last_write)
            break
        if time.monotonic() - last_write > debounce + 60:
            sys.exit("no manifest within a minute after the debounce delay")
        time.sleep(0.005)
    time.sleep(1)

# How long the attempts took, from the backend log: "snapshot project=..." when the timer
# fired, "snapshot done ..." after the manifest, the state and pruning.
def stamp(line):
    return datetime.datetime.strptime(" ".join(line.split()[1:3]), "%Y/%m/%d %H:%M:%S.%f")
fired, attempts = None, []
for line in open(sorted(glob.glob(os.path.join(sys.argv[9], "backend-*.log")))[-1]):
    if " snapshot project=bench reason=fsnotify" in line:
        fired = stamp(line)
    elif " snapshot done project=bench" in line and fired:
        attempts.append((stamp(line) - fired).total_seconds())
        fired = None

attempt_peak_kib = int(status("VmHWM")[0])
print(f"startup (first snapshot of the tree)  {startup:8.1f} s")
print(f"folders watched                       {watches():8d}")
print(f"threads                               {int(status('Threads')[0]):8d}")
print(f"idle CPU over {idle_wall:.0f} s                  {idle_cpu:8.2f} s  ({100 * idle_cpu / idle_wall:.3f} %)")
print(f"memory while idle (VmRSS)             {idle_rss_kib / 1024:8.1f} MiB")
print(f"peak memory, start-up snapshot        {startup_peak_kib / 1024:8.1f} MiB  (target < 64)")
print(f"peak memory, the edits' attempts      {attempt_peak_kib / 1024:8.1f} MiB  (target < 64)")
print(f"last write -> manifest, {edits} edits     median {statistics.median(latencies):.3f} s, "
      f"min {min(latencies):.3f} s, max {max(latencies):.3f} s")
print(f"  minus the {debounce} s debounce delay       median {statistics.median(latencies) - debounce:.3f} s  (target <= 0.5)")
print(f"attempt (timer fired -> snapshot done) median {statistics.median(attempts):.3f} s over {len(attempts)}")
PY

kill -INT "$run_pid"
status=0
wait "$run_pid" || status=$?
run_pid=
echo "kestrova run exit status after SIGINT: $status"
