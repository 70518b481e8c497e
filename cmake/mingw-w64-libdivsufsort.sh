#!/bin/sh
# libdivsufsort for the Windows build (bytepatch's suffix array): Debian's
# own source package libdivsufsort, cross-built with mingw-w64 as a static
# library, and installed where the toolchain file (mingw-w64.cmake) looks
# for it. A build that is there already is kept.
#
#   mingw-w64-libdivsufsort.sh [prefix]   (default: $HOME/.cache/famikit/mingw-w64)
#
# apt-get source needs a deb-src line; when the system has none, one is
# added for the suites it already takes binaries from (this needs root).
set -eu
prefix=${1:-${KIT_MINGW_PREFIX:-$HOME/.cache/famikit/mingw-w64}}
triple=x86_64-w64-mingw32
if [ -f "$prefix/lib/libdivsufsort.a" ] && [ -f "$prefix/include/divsufsort.h" ]; then
    echo "libdivsufsort for $triple is in $prefix"
    exit 0
fi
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

work=$(mktemp -d "${TMPDIR:-/tmp}/kit-libdivsufsort.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The source of the libdivsufsort the system has, else the newest one the
# archive still serves.
versions="$(dpkg-query -W -f='${source:Version}' libdivsufsort-dev 2>/dev/null || true)
$(apt-cache showsrc libdivsufsort | sed -n 's/^Version: //p' | sort -r -V)"
fetched=
for version in $versions; do
    if (cd "$work" && apt-get source -q "libdivsufsort=$version" >>source.log 2>&1); then
        fetched=$version
        break
    fi
    rm -rf "$work"/libdivsufsort-* "$work"/libdivsufsort_*
done
[ -n "$fetched" ] || { cat "$work/source.log"; echo "$0: apt-get source fetched no libdivsufsort" >&2; exit 1; }
src=$(find "$work" -maxdepth 1 -type d -name 'libdivsufsort-*' | head -n 1)
[ -n "$src" ] || { echo "$0: apt-get source gave no libdivsufsort directory" >&2; exit 1; }

# The 32-bit library alone, without OpenMP (each .exe runs alone).
cmake -S "$src" -B "$work/build" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER=$triple-gcc-posix -DCMAKE_RC_COMPILER=$triple-windres -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH=/usr/$triple -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_DIVSUFSORT64=OFF -DUSE_OPENMP=OFF -DBUILD_EXAMPLES=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" -j 4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
[ -f "$prefix/lib/libdivsufsort.a" ] || { echo "$0: the build left no $prefix/lib/libdivsufsort.a" >&2; exit 1; }
echo "libdivsufsort for $triple built into $prefix"
