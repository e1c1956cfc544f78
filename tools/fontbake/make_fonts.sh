#!/usr/bin/env bash
# Bakes the game's fonts (DejaVu Sans, package fonts-dejavu-core, at 16 and
# 32 pixels: ASCII, the Latin-1 letters 192-255 and the Cyrillic letters
# 1025-1105, for the Russian texts) into data/pack/fonts/; "=" is the coin
# that follows the money counts. A text's blank is its layout's "spacewidth"
# (10 when absent): sans32's blank is 10 wide, sans16's 5, so every layout
# text in sans16 sets spacewidth="5" (the tool prints each blank's advance).
# Usage: tools/fontbake/make_fonts.sh BUILD_DIR (a configured build folder).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: make_fonts.sh BUILD_DIR}
cmake --build "$build" --target brickguard_fontbake
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mkdir -p data/pack/fonts
for size in 16 32; do
    "$build/tools/fontbake/brickguard_fontbake" "$font" "$size" \
        "data/pack/fonts/sans$size.fnt" "data/pack/fonts/sans$size.png" \
        32-126 192-255 1025-1105 coin=61
done
