#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and fuzzing need, when missing.
set -euo pipefail

packages=(build-essential cmake ninja-build ccache pkg-config libssl-dev libsimdjson-dev libfmt-dev
          libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev openssl libzstd-dev
          libgit2-dev git
          qt6-base-dev qt6-base-dev-tools qt6-translations-l10n fonts-noto-cjk fonts-noto-color-emoji
          xvfb x11-apps
          imagemagick xdotool)
# The fuzzing compiler, libFuzzer and the symbolizer of their stack traces, without the LLVM
# development files clang recommends.
bare_packages=(clang-16 libclang-rt-16-dev llvm-16)

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t missing_packages < <(missing "${packages[@]}")
mapfile -t missing_bare < <(missing "${bare_packages[@]}")
if ((${#missing_packages[@]} + ${#missing_bare[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  install=($sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq)
  $sudo apt-get update -qq
  if ((${#missing_packages[@]})); then "${install[@]}" "${missing_packages[@]}" >/dev/null; fi
  if ((${#missing_bare[@]})); then
    "${install[@]}" --no-install-recommends "${missing_bare[@]}" >/dev/null
  fi
fi
