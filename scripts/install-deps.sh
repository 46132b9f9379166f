#!/usr/bin/env bash
# Installs the Debian packages that the project's builds need and that are missing.
# Usage: scripts/install-deps.sh [GROUP...]   (the groups are the table below, and all)
# With no group: base and browser, what `cmake --workflow --preset test` needs to run every
# test, the page's tests in chromium included. base stays the builds' compilers, tools and
# libraries without a browser (what the sanitizer workflows and a build without the page's
# tests need); browser adds chromium, and node and npm where none is installed.
# Non-interactive; runs apt-get as root, or through sudo when not root. Prints nothing
# and installs nothing when every package is present already.
set -euo pipefail

declare -A groups=(
    # python3-jsonschema: the JSON report against docs/report.schema.json (ReportSchemaTest);
    # python3-dask, python3-distributed: the cluster example on a local cluster (ClusterExampleTest).
    [base]="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libboost-dev libgeos-dev nlohmann-json3-dev librsvg2-bin libpng-dev libxml2-dev binutils python3 python3-jsonschema python3-dask python3-distributed abigail-tools"
    [windows]="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest"
    [fuzz]="clang-14 libclang-rt-14-dev"
    # bench/tool/run.py: Shapely (GEOS) as the peer of tamo-polygon, GNU time for peak RSS.
    [bench]="python3 python3-shapely time"
    # The page's browser tests: chromium driven by puppeteer-core, a font with the warnings'
    # Chinese characters; node and npm below, from Debian only where none is installed.
    [browser]="chromium fonts-droid-fallback"
    # tools/tamo-polygon/tests/dxf/make_drawings.py: ezdxf writes the DXF test drawings and
    # their reference answers (committed, so the tests themselves need no Python), Shapely
    # decides which loop of the nesting drawings holds which.
    [dxf]="python3 python3-ezdxf python3-shapely"
    # The API reference (the docs preset).
    [docs]="cmake ninja-build g++ doxygen"
    # The packages (the package preset) and scripts/test-packages.sh: dpkg-shlibdeps, lintian,
    # unzip for the Windows zip (which also needs the windows group).
    [package]="cmake ninja-build g++ dpkg-dev lintian unzip file"
    # The WebAssembly build (the wasm preset): emscripten, and node below (which runs the
    # module in the tests) where none is installed; g++ builds the native tool it is compared
    # with; the analyser page packs the module with xz, unpacks it with the LZMA SDK's decoder
    # (lzma-dev) and minifies its scripts with terser. emscripten's JavaScript optimizer, and
    # the page's build for terser, need NODE_PATH=/usr/share/nodejs.
    [wasm]="cmake ninja-build g++ emscripten xz-utils lzma-dev node-terser"
    # The static analysis (the tidy preset).
    [tidy]="cmake ninja-build g++ clang-tidy-14"
)

wanted=()
[ $# -eq 0 ] && set -- base browser
for group in "$@"; do
    if [ "$group" = all ]; then
        for g in "${!groups[@]}"; do wanted+=(${groups[$g]}); done
    elif [ -n "${groups[$group]+x}" ]; then
        wanted+=(${groups[$group]})
    else
        known=$(printf '%s\n' "${!groups[@]}" | sort | sed 's/$/,/' | tr '\n' ' ')
        echo "install-deps.sh: unknown group '$group' (groups: ${known}all)" >&2
        exit 2
    fi
    if [ "$group" = browser ] || [ "$group" = wasm ] || [ "$group" = all ]; then
        command -v node >/dev/null || wanted+=(nodejs)
        command -v npm >/dev/null || wanted+=(npm)
    fi
done

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps.sh: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi
echo "install-deps.sh: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
# With recommended packages, as on the machines the builds were tested on (Wine needs some).
"${as_root[@]}" apt-get install -y -qq "${missing[@]}" >&2
