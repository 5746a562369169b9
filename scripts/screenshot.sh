#!/usr/bin/env bash
# Renders the real main window under Xvfb with three sample projects and a few snapshots, in a
# temporary home: one waits out the debounce after a change, one fails to back up (its blobs
# folder replaced by a file), and writes docs/screenshots/main-window.png, its footer (footer.png), the
# About dialog (about.png), the project list's context menu (project-menu.png), the add form
# (project-form.png) and, on a further folder, the form trying its rules (project-form-rules.png)
# with their preview (rules-preview.png), the settings dialog (settings.png) and both pages of
# the snapshots dialog (snapshot-versions.png, snapshot-files.png), two versions compared
# (version-compare.png) and the file history view (file-history.png); then, with no project at
# all, the message box of
# a refused start (docs/screenshots/no-projects.png). Needs xvfb, imagemagick (import) and
# xdotool (scripts/setup.sh installs them) and a built build/kestrova.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
bin="${KESTROVA_BIN:-$repo/build/kestrova}"
out="$repo/docs/screenshots/main-window.png"
[ -x "$bin" ] || { echo "build the kestrova target first ($bin)" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
export XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Two projects with a little history.
web="$HOME/src/web-frontend" orders="$HOME/src/订单服务"
mkdir -p "$web/src/components" "$orders/internal/api"
printf 'export const app = "shop";\n' >"$web/src/app.ts"
printf 'import { app } from "./app";\nconsole.log(app);\n' >"$web/src/index.ts"
printf 'export function Cart() { return null; }\n' >"$web/src/components/Cart.tsx"
printf 'export const old = true;\n' >"$web/src/legacy.ts"
printf 'package main\n\nfunc main() {}\n' >"$orders/main.go"
printf 'package api\n\nfunc Orders() {}\n' >"$orders/internal/api/orders.go"
# web-frontend is a git work tree, so its versions show where git stood.
web_git() { git -C "$web" -c user.name=dev -c user.email=dev@example.com "$@" >/dev/null; }
web_git init -q -b main && web_git add . && web_git commit -q -m first
"$bin" add --name web-frontend --root "$web" >/dev/null
"$bin" add --name 订单服务 --root "$orders" >/dev/null
"$bin" snapshot --project web-frontend >/dev/null
printf '// 商店名称与版本\nexport const app = "shop v2";\nexport const currency = "CNY";\n' >"$web/src/app.ts"
rm "$web/src/legacy.ts"
"$bin" snapshot --project web-frontend >/dev/null
"$bin" snapshot --project 订单服务 >/dev/null
printf 'export function Checkout() { return null; }\n' >"$web/src/components/Checkout.tsx"
"$bin" snapshot --project web-frontend >/dev/null

# A third project whose backups fail: a file where its blobs folder belongs, and a change that
# its startup check must store.
worker="$HOME/src/worker"
mkdir -p "$worker"
printf 'print("jobs")\n' >"$worker/jobs.py"
"$bin" add --name worker --root "$worker" >/dev/null
"$bin" snapshot --project worker >/dev/null
rm -rf "$HOME/CodeBackups/worker/blobs"
printf 'not a folder\n' >"$HOME/CodeBackups/worker/blobs"
printf 'print("jobs v2")\n' >"$worker/jobs.py"

# Watching resumes at launch; web-frontend waits a minute after a change, so the picture shows
# it waiting, the others a short while.
python3 - "$XDG_CONFIG_HOME/Kestrova/config.json" <<'PY'
import json, sys
path = sys.argv[1]
cfg = json.load(open(path, encoding="utf-8"))
cfg["resume_watching_on_launch"] = True
for project in cfg["projects"]:
    project["debounce_seconds"] = 60 if project["name"] == "web-frontend" else 2
open(path, "w", encoding="utf-8").write(json.dumps(cfg, ensure_ascii=False, indent=2))
PY
mkdir -p "$XDG_STATE_HOME/Kestrova/state"
printf '{\n  "watching": true\n}' >"$XDG_STATE_HOME/Kestrova/state/app-state.json"

display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

"$bin" >"$work/window.log" 2>&1 &
pids+=($!)
window="$(timeout 20 xdotool search --sync --name 'Zerrin' | head -1)"
sleep 3
printf 'export function Checkout() { return "paid"; }\n' >"$web/src/components/Checkout.tsx"
sleep 4  # the change arrives and waits; the failed startup check shows in the log poll

mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "wrote $out"

# The footer with its links, and the About dialog that the first link opens.
eval "$(xdotool getwindowgeometry --shell "$window")"
footer="$(dirname "$out")/footer.png"
import -window root -crop "${WIDTH}x60+${X}+$((Y + HEIGHT - 60))" +repage "$footer"
echo "wrote $footer"
# Waits for the dialog whose title matches $1 (a pattern), writes it to docs/screenshots/$2 and reads its geometry.
shoot_dialog() {  # title, file name
  dialog="$(timeout 10 xdotool search --sync --name "^$1\$" | head -1)"
  sleep 1.5
  import -window "$dialog" "$(dirname "$out")/$2"
  echo "wrote $(dirname "$out")/$2"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
}
# As shoot_dialog, then closes it with Escape typed as a user would (into the focused dialog):
# a key sent to the dialog's own window fails when the dialog closes between the key's press
# and release.
shoot_and_close() {  # title, file name
  shoot_dialog "$1" "$2"
  xdotool mousemove --window "$dialog" 20 20 key Escape
  sleep 0.5
}
xdotool mousemove --window "$window" $((WIDTH - 200)) $((HEIGHT - 30)) click 1  # "ℹ 关于软件"
shoot_and_close '关于软件' about.png
eval "$(xdotool getwindowgeometry --shell "$window")"  # the menu's crop is the main window's

# The context menu of the second project: a separate popup, so the screen is cropped.
xdotool mousemove --window "$window" 90 185 click 3
sleep 1
menu="$(dirname "$out")/project-menu.png"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$menu"
echo "wrote $menu"
xdotool key --window "$window" Escape
sleep 0.5

# The add form, opened by "➕ 添加项目".
xdotool mousemove --window "$window" 64 36 click 1
shoot_and_close '添加项目' project-form.png

# The add form trying its rules on a folder: why one path is left out, then the preview of what
# the rules take from it.
shop="$HOME/src/shop-api"
mkdir -p "$shop/cmd/api" "$shop/config" "$shop/node_modules/react" "$shop/assets" "$shop/dist"
printf 'package main\n\nfunc main() {}\n' >"$shop/cmd/api/main.go"
printf 'module shop\n' >"$shop/go.mod"
printf 'run:\n\tgo run ./cmd/api\n' >"$shop/Makefile"
printf '{"token": "x"}\n' >"$shop/config/credentials.json"
printf 'module.exports = {};\n' >"$shop/node_modules/react/index.js"
head -c 3000000 /dev/zero >"$shop/assets/banner.psd"
head -c 40000 /dev/zero >"$shop/dist/app.bin"
xdotool mousemove --window "$window" 64 36 click 1
form="$(timeout 10 xdotool search --sync --name '^添加项目$' | head -1)"
sleep 1
xdotool mousemove --window "$form" 300 39 click 1 type 'shop-api'
xdotool mousemove --window "$form" 300 72 click 1 type "$shop"
xdotool mousemove --window "$form" 300 519 click 1 type 'assets/banner.psd'
xdotool key Return
sleep 1.5
shoot_dialog '添加项目' project-form-rules.png
xdotool mousemove --window "$form" 70 551 click 1  # "预览规则"
shoot_and_close '规则预览' rules-preview.png
xdotool mousemove --window "$form" 20 20 key Escape
sleep 0.5

# The dialogs, opened with the mouse as a user would; positions are relative to their window.
xdotool mousemove --window "$window" 700 36 click 1  # "⚙ 设置"
shoot_dialog '设置' settings.png
xdotool mousemove --window "$dialog" $((WIDTH - 62)) $((HEIGHT - 40)) click 1  # "取消"
sleep 1
xdotool mousemove --window "$window" 90 155 click 1 sleep 0.3 \
  mousemove --window "$window" 240 342 click 1  # "🕘 版本列表" of web-frontend
shoot_dialog '版本与文件 — .*' snapshot-versions.png
versions="$dialog" versionsWidth="$WIDTH"
# The newest and the oldest version chosen, then compared.
xdotool mousemove --window "$versions" 120 123 click 1 sleep 0.3 \
  keydown ctrl mousemove --window "$versions" 120 183 click 1 keyup ctrl sleep 0.3 \
  mousemove --window "$versions" $((versionsWidth - 70)) 55 click 1  # "⇄ 比较所选版本"
shoot_and_close '版本比较 — .*' version-compare.png
xdotool mousemove --window "$versions" 120 123 click 1 sleep 0.3 click --repeat 2 1  # open a version
sleep 1.5
import -window "$versions" "$(dirname "$out")/snapshot-files.png"
echo "wrote $(dirname "$out")/snapshot-files.png"
xdotool mousemove --window "$versions" 20 20 key Escape
sleep 0.5

# The file history of the selected project from its context menu: a search over every version
# (the deleted file marked), the first file's versions and the newest one's comparison.
xdotool mousemove --window "$window" 90 155 click 3 sleep 0.5 key Down Down Down Down Return
dialog="$(timeout 10 xdotool search --sync --name '^文件历史 — .*$' | head -1)"
sleep 1
xdotool mousemove --window "$dialog" 20 20 type 'src/'
xdotool key Return sleep 1.5 key Tab Tab Home Return
sleep 1.5
import -window "$dialog" "$(dirname "$out")/file-history.png"
echo "wrote $(dirname "$out")/file-history.png"
kill "${pids[-1]}" && wait "${pids[-1]}" || true

# A fresh home without projects: the watch button answers with a message box.
export HOME="$work/empty" XDG_CONFIG_HOME="$work/empty/.config" XDG_STATE_HOME="$work/empty/.local/state"
mkdir -p "$HOME"
"$bin" >"$work/window2.log" 2>&1 &
pids+=($!)
window="$(timeout 20 xdotool search --sync --name 'Zerrin' | head -1)"
sleep 2
xdotool mousemove --window "$window" 160 36 click 1  # "▶ 启动监控"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
box="$(dirname "$out")/no-projects.png"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$box"
echo "wrote $box"
