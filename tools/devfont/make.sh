#!/usr/bin/env bash
# Rebuilds the developer overlay's glyph picture from DejaVu Sans Mono
# (package fonts-dejavu-core) into Engine/src/helpers/DeveloperFontImage.cpp.
set -euo pipefail
cd "$(dirname "$0")/../.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++17 -O2 -Wall -Wextra tools/devfont/make_devfont.cpp \
    $(pkg-config --cflags --libs freetype2 libpng) -o "$tmp/make_devfont"
"$tmp/make_devfont" /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf \
    "${1:-$tmp/devfont.png}" Engine/src/helpers/DeveloperFontImage.cpp
