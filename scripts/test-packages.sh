#!/usr/bin/env bash
# Tests the packages that `cmake --workflow --preset package` made, as their users meet them:
#   - lintian finds no error in the .debs;
#   - the .debs install into this machine (dpkg -i, then apt-get install -f for what they
#     depend on), an add-in project builds and runs against the installed library, the
#     installed tamo-polygon gives its version and analyses an example, and the packages
#     remove cleanly, leaving none of their files;
#   - the Windows zip unpacks, the same add-in project builds against it with MinGW-w64 and
#     runs under Wine, and so does its tamo-polygon.exe.
# Usage: scripts/test-packages.sh [BUILD_DIR]   (default build/package). Runs apt-get and dpkg
# as root, or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build_dir=$(realpath "${1:-build/package}")
packages=$build_dir/packages
scratch=$build_dir/package-tests
version=$(sed -n 's/^ *VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt | head -n 1)
consumer=$source_dir/Addins/Shuttering/TamoGeometryVEK/tests/consumer
names=(libtamogeometryvek1 libtamogeometryvek-dev tamo-polygon)

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
step() { echo "test-packages: $*" >&2; }
fail() { echo "test-packages: FAILED: $*" >&2; exit 1; }

debs=()
for name in "${names[@]}"; do
    deb=$packages/${name}_${version}_amd64.deb
    [ -f "$deb" ] || fail "$deb is missing (cmake --workflow --preset package)"
    debs+=("$deb")
done
zip=$packages/TamoGeometryVEK-${version}-windows-x86_64.zip
[ -f "$zip" ] || fail "$zip is missing"
rm -rf "$scratch"
mkdir -p "$scratch"

step "lintian"
lintian --fail-on error "${debs[@]}" \
    || fail "lintian reports errors"

step "install the .debs"
export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" dpkg -i "${debs[@]}"; then
    "${as_root[@]}" apt-get install -f -y -qq
fi
for name in "${names[@]}"; do
    [ "$(dpkg-query -W -f='${Status} ${Version}' "$name")" = "install ok installed $version" ] \
        || fail "$name $version is not installed"
done
remove_packages() { "${as_root[@]}" apt-get remove --purge -y -qq "${names[@]}" >/dev/null; }
trap remove_packages EXIT

step "build an add-in project against the installed package"
cmake -S "$consumer" -B "$scratch/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$scratch/consumer" >/dev/null
"$scratch/consumer/consumer"
grep -q "/usr/lib/x86_64-linux-gnu/cmake/TamoGeometryVEK" "$scratch/consumer/CMakeCache.txt" \
    || fail "the consumer did not find the installed package"

step "the installed tamo-polygon"
[ "$(/usr/bin/tamo-polygon --version)" = "tamo-polygon $version" ] || fail "tamo-polygon --version"
/usr/bin/tamo-polygon --json "$source_dir/examples/slab.json" >"$scratch/slab.json"
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["polygons"]' "$scratch/slab.json"

step "remove the packages"
trap - EXIT
files=$(dpkg-query -L "${names[@]}" | grep -v '^/usr$\|^/usr/[a-z]*$' | sort -u)
remove_packages
for name in "${names[@]}"; do
    if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q installed; then
        fail "$name is still installed"
    fi
done
left=$(for f in $files; do [ ! -e "$f" ] || [ -d "$f" ] || echo "$f"; done)
[ -z "$left" ] || fail "files left after removal: $left"

step "the Windows zip, with MinGW-w64 and Wine"
unzip -q "$zip" -d "$scratch/zip"
prefix=$scratch/zip/TamoGeometryVEK-${version}-windows-x86_64
for f in LICENSE README.md CHANGELOG.md bin/TamoGeometryVEK.dll bin/libstdc++-6.dll \
    lib/TamoGeometryVEK.dll.a include/TamoGeometryVEK/TamoVekPolygonUtils.h \
    licences/GPL-3.txt; do
    [ -f "$prefix/$f" ] || fail "the zip lacks $f"
done
cmake -S "$consumer" -B "$scratch/consumer-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DTamoGeometryVEK_DIR="$prefix/lib/cmake/TamoGeometryVEK" >/dev/null
cmake --build "$scratch/consumer-windows" >/dev/null
# Windows finds a program's DLLs in its own folder: the user copies them beside it.
cp "$prefix"/bin/*.dll "$scratch/consumer-windows/"
wine_prefix=$scratch/wineprefix
"$source_dir/cmake/wine-run.sh" "$wine_prefix" "$scratch/consumer-windows/consumer.exe"
[ "$("$source_dir/cmake/wine-run.sh" "$wine_prefix" "$prefix/bin/tamo-polygon.exe" --version \
    | tr -d '\r')" = "tamo-polygon $version" ] || fail "tamo-polygon.exe --version"
step "all passed"
