#!/bin/sh
# libpng for the Windows build: Debian's own source package libpng1.6,
# cross-built with mingw-w64 as a static library over Debian's zlib for
# mingw-w64 (libz-mingw-w64-dev), and installed where the toolchain file
# (mingw-w64.cmake) looks for it. A build that is there already is kept.
#
#   mingw-w64-libpng.sh [prefix]   (default: $HOME/.cache/famikit/mingw-w64)
#
# apt-get source needs a deb-src line; when the system has none, one is
# added for the suites it already takes binaries from (this needs root).
set -eu
prefix=${1:-${KIT_MINGW_PREFIX:-$HOME/.cache/famikit/mingw-w64}}
triple=x86_64-w64-mingw32
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ]; then
    echo "libpng for $triple is in $prefix"
    exit 0
fi
[ -f /usr/$triple/lib/libz.a ] || { echo "$0: no zlib for $triple (Debian: libz-mingw-w64-dev)" >&2; exit 1; }
command -v $triple-gcc-posix >/dev/null || { echo "$0: no $triple-gcc-posix (Debian: gcc-mingw-w64-x86-64-posix)" >&2; exit 1; }
command -v dpkg-source >/dev/null || { echo "$0: apt-get source needs dpkg-source (Debian: dpkg-dev)" >&2; exit 1; }

has_deb_src() {
    grep -qs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
        grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}
if ! has_deb_src; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >/etc/apt/sources.list.d/famikit-src.sources
    else
        grep -hs '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list | sed 's/^deb /deb-src /' \
            >/etc/apt/sources.list.d/famikit-src.list
    fi
    apt-get update -q
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kit-libpng.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The source of the libpng the system has, else the newest one the archive
# still serves (a security update's source may be gone from a mirror).
versions="$(dpkg-query -W -f='${source:Version}' libpng-dev 2>/dev/null || true)
$(apt-cache showsrc libpng1.6 | sed -n 's/^Version: //p' | sort -r -V)"
fetched=
for version in $versions; do
    if (cd "$work" && apt-get source -q "libpng1.6=$version" >>source.log 2>&1); then
        fetched=$version
        break
    fi
    rm -rf "$work"/libpng1.6-* "$work"/libpng1.6_*
done
[ -n "$fetched" ] || { cat "$work/source.log"; echo "$0: apt-get source fetched no libpng1.6" >&2; exit 1; }
src=$(find "$work" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
[ -n "$src" ] || { echo "$0: apt-get source gave no libpng1.6 directory" >&2; exit 1; }

cmake -S "$src" -B "$work/build" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER=$triple-gcc-posix -DCMAKE_RC_COMPILER=$triple-windres -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH=/usr/$triple -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DSKIP_INSTALL_FILES=ON -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j 4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[ -f "$prefix/lib/libpng16.a" ] || { echo "$0: the build left no $prefix/lib/libpng16.a" >&2; exit 1; }
echo "libpng for $triple built into $prefix"
