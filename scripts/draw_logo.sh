#!/usr/bin/env bash
# Renders the application logo (src/gui/resources/logo.svg) into the PNGs built into the
# executable (512 x 512) and installed for desktops (hicolor sizes). Needs rsvg-convert
# (librsvg2-bin); the PNGs are kept in the repository, so building does not need it.
set -euo pipefail
cd "$(dirname "$0")/../src/gui/resources"
rsvg-convert -w 512 -h 512 logo.svg -o logo.png
for size in 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" logo.svg -o "icons/logo-${size}.png"
done
