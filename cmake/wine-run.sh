#!/bin/sh
# Runs a Windows program under Wine, quietly and without a display:
#   cmake/wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
#   cmake/wine-run.sh PREFIX --prepare      only creates the prefix
# PREFIX is the Wine prefix to use (the build folder's own); it is created on first use, once
# even when several programs start at the same time. Used as CMAKE_CROSSCOMPILING_EMULATOR by
# cmake/toolchains/x86_64-w64-mingw32.cmake; the configure step prepares the prefix
# (cmake/Windows.cmake), so that no test waits for it.
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 PREFIX PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
case $1 in
    /*) WINEPREFIX=$1 ;;
    *) WINEPREFIX=$(pwd)/$1 ;;
esac
shift
export WINEPREFIX

# No debug channels, no Mono or Gecko installer prompts, no windows: the programs are console
# test programs.
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY WAYLAND_DISPLAY

# Debian's wine64 loader; /usr/bin/wine is a wrapper that looks for the 32-bit one first.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine || true)
if [ -z "$wine" ]; then
    echo "$0: Wine is not installed (scripts/install-deps.sh windows)" >&2
    exit 127
fi
export WINELOADER="$wine"
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)

# First use: create the prefix under a lock, bounded in time. A prefix is complete once
# wineboot has written system.reg.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            rm -rf "$WINEPREFIX"
            if ! timeout 180 "$wine" wineboot -i >/dev/null 2>&1; then
                echo "$0: could not create the Wine prefix $WINEPREFIX" >&2
                exit 1
            fi
            timeout 60 "$wineserver" -w || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi

[ "$1" = --prepare ] && exit 0
exec "$wine" "$@"
