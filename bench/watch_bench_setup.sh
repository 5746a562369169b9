# The set-up that the watch benchmarks share, sourced after `here` (this folder), `tree`,
# `debounce` and `scan_interval` are set; the caller's EXIT trap removes $home. Sets build and
# kestrova (BUILD as the scripts describe), generates TREE when missing (with $tree_files
# files when set), and registers TREE as the project $1 in a scratch home ($home, with HOME and
# the XDG folders below it) with the given debounce and periodic-scan delays, in the repository
# format FORMAT when set; $logs is where its logs go.
build=${BUILD:-$here/../build}
kestrova=$build/kestrova

if [ ! -x "$kestrova" ]; then
  echo "kestrova is missing: ninja -C $build kestrova" >&2
  exit 1
fi
[ -d "$tree" ] || python3 "$here/gen_tree.py" "$tree" ${tree_files:-}

home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state \
  XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR"
logs=$XDG_STATE_HOME/Kestrova/logs

"$kestrova" add --name "$1" --root "$tree" ${FORMAT:+--format "$FORMAT"} >/dev/null
python3 - "$XDG_CONFIG_HOME/Kestrova/config.json" "$debounce" "$scan_interval" <<'PY'
import json, sys
path, debounce, interval = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cfg = json.load(open(path))
cfg["projects"][0]["debounce_seconds"] = debounce
cfg["projects"][0]["scan_interval_seconds"] = interval
json.dump(cfg, open(path, "w"), indent=2)
PY
