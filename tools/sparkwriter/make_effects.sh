#!/usr/bin/env bash
# Regenerates the game's particle effects in data/pack/particles/: the
# particle images (data/particles-src/make_images.py), their atlas
# (sparkatlas) and one .spark file per description in data/particles-src/
# (sparkwriter). The table particles/particles.xml is kept by hand.
#
#   tools/sparkwriter/make_effects.sh [BUILD_DIR]    (default: build/ beside the sources)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
sources=$root/data/particles-src
out=$root/data/pack/particles

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target sparkwriter >/dev/null
writer=$build/tools/sparkwriter/sparkwriter

# The atlas tool, from the build when it has the target, else compiled here.
atlas_tool=$build/tools/sparkatlas/sparkatlas
if ! cmake --build "$build" --target sparkatlas >/dev/null 2>&1; then
  atlas_tool=$build/sparkatlas-tool
  c++ -std=c++17 -O2 -Wall -Wextra -I "$root/tools/sparkatlas" -I "$root/src" \
    "$root/tools/sparkatlas/sparkatlas.cpp" $(pkg-config --cflags --libs libpng) -o "$atlas_tool"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$sources/make_images.py" "$work/images" png
mkdir -p "$out"
# Each image is one shape, named after its file.
images=()
while IFS= read -r image; do images+=("$image"); done < <(find "$work/images" -name '*.png' | LC_ALL=C sort)
"$atlas_tool" "$out/particles.atlas" "${images[@]}"

for description in "$sources"/*.xml; do
  name=$(basename "$description" .xml)
  "$writer" "$description" "$out/$name.spark"
  echo "make_effects: $out/$name.spark"
done
