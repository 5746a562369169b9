#!/usr/bin/env bash
# Installs Debian's mingw-w64 and wine, then builds the libraries that Debian has no mingw
# build of (fmt, simdjson, zstd, http-parser, PCRE2, libgit2, GoogleTest) from Debian's own
# source packages into $KESTROVA_WINDOWS_DEPS (default: build-windows-deps/ here). A library
# already built at the same version is kept.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
deps=${KESTROVA_WINDOWS_DEPS:-$repo/build-windows-deps}
toolchain=$repo/cmake/mingw-w64.cmake
triple=x86_64-w64-mingw32

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          libz-mingw-w64-dev wine wine64 dpkg-dev cmake ninja-build zip xz-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Source packages come from deb-src entries; add Debian's own when the system has none.
if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  sudo_if_needed tee /etc/apt/sources.list.d/kestrova-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  sudo_if_needed apt-get update -q
fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo_if_needed apt-get update -q
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$deps/src" "$deps/stamps"
jobs=$(nproc)

# Unpacks the newest version of a source package that the mirrors still hold (a security
# update's source can be gone from them while its index lists it). Prints the folder.
fetch_source() {
  local package=$1 version dir
  for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rV); do
    dir=$(find "$deps/src" -maxdepth 1 -type d -name "${package}-*" | head -1)
    if [ -n "$dir" ] && [ "$(cat "$dir/.version" 2>/dev/null)" = "$version" ]; then echo "$dir"; return; fi
    local tmp
    tmp=$(mktemp -d "$deps/src/fetch.XXXX")
    if (cd "$tmp" && apt-get source -q "$package=$version" >/dev/null 2>&1); then
      dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
      rm -rf "$deps/src/$(basename "$dir")"
      mv "$dir" "$deps/src/"
      rm -rf "$tmp"
      dir="$deps/src/$(basename "$dir")"
      echo "$version" > "$dir/.version"
      echo "$dir"
      return
    fi
    rm -rf "$tmp"
  done
  echo "no source of $package could be fetched" >&2
  return 1
}

# Configures, builds and installs a CMake project as static libraries for Windows.
cmake_install() {
  local name=$1 source=$2; shift 2
  local log="$deps/build/$name.log"
  trap 'echo "building $name failed; the end of $log:" >&2; tail -30 "$log" >&2' ERR
  cmake -S "$source" -B "$deps/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKESTROVA_WINDOWS_DEPS="$deps" -DCMAKE_INSTALL_PREFIX="$deps/prefix" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_CROSSCOMPILING_EMULATOR= \
        "$@" >"$log" 2>&1
  cmake --build "$deps/build/$name" -j"$jobs" >>"$log" 2>&1
  cmake --install "$deps/build/$name" >>"$log" 2>&1
  trap - ERR
}

built() { [ -f "$deps/stamps/$1" ] && [ "$(cat "$deps/stamps/$1")" = "$2" ]; }

build_package() {
  local package=$1 source version
  source=$(fetch_source "$package")
  version=$(cat "$source/.version")
  if built "$package" "$version"; then return; fi
  echo "building $package $version for Windows"
  mkdir -p "$deps/build"
  "build_$package" "$source"
  echo "$version" > "$deps/stamps/$package"
}

build_fmtlib() { cmake_install fmt "$1" -DFMT_TEST=OFF -DFMT_DOC=OFF; }
build_simdjson() {
  cmake_install simdjson "$1" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON
}
build_libzstd() {
  cmake_install zstd "$1/build/cmake" -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
                -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON -DZSTD_MULTITHREAD_SUPPORT=ON
}
build_googletest() { cmake_install googletest "$1" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON; }
build_pcre2() {
  cmake_install pcre2 "$1" -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
                -DPCRE2_SUPPORT_JIT=OFF -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF
}
# One C file and its header, with no build system of its own that cross-compiles.
build_http-parser() {
  local out="$deps/build/http-parser"
  mkdir -p "$out" "$deps/prefix/include" "$deps/prefix/lib"
  $triple-gcc-posix -O2 -c "$1/http_parser.c" -o "$out/http_parser.o"
  $triple-ar rcs "$deps/prefix/lib/libhttp_parser.a" "$out/http_parser.o"
  cp "$1/http_parser.h" "$deps/prefix/include/"
}
# Git's ignore rules, index and diffs: nothing is fetched over a network, so no HTTPS.
build_libgit2() {
  cmake_install libgit2 "$1" -DBUILD_TESTS=OFF -DBUILD_CLI=OFF -DBUILD_EXAMPLES=OFF \
                -DBUILD_FUZZERS=OFF -DUSE_SSH=OFF -DUSE_HTTPS=OFF -DUSE_WINHTTP=OFF -DUSE_SHA1=CollisionDetection \
                -DUSE_SHA256=Builtin -DREGEX_BACKEND=pcre2 -DUSE_HTTP_PARSER=system \
                -DUSE_NTLMCLIENT=OFF -DUSE_GSSAPI=OFF -DUSE_BUNDLED_ZLIB=OFF \
                -DCMAKE_C_FLAGS="-DPCRE2_STATIC"
}

for package in fmtlib simdjson libzstd googletest pcre2 http-parser libgit2; do
  build_package "$package"
done
touch "$deps/READY"
echo "Windows libraries ready in $deps/prefix"
