#!/bin/sh
# Renders the debug font's kana table (platform/gpu/debug_font_kana.cpp) and its licence notice
# from the sample's freely licensed Japanese font. Run from the repository's root after the font
# changes; the table is committed, so builds need neither FreeType's renderer nor the font.
set -eu
font=${1:-/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf}
licence=${2:-/usr/share/doc/fonts-ipafont-gothic/copyright}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O1 -o "$work/render" tools/kana/render_kana_glyphs.cpp $(pkg-config --cflags --libs freetype2)
"$work/render" "$font" > "$work/table.cpp"
mv "$work/table.cpp" platform/gpu/debug_font_kana.cpp
# The licence paragraph of the font package's copyright file, without its indentation.
{
    echo "The kana glyphs of debug_font_kana.cpp are rendered from IPA Gothic ($(basename "$font"))."
    sed -n '/^Files: \*\.ttf$/,/^$/s/^Copyright: /Copyright: /p' "$licence"
    echo "They are distributed under the IPA Font License Agreement v1.0:"
    echo
    awk '/^License: IPA-1$/ { n++ } n == 2 && /^License: / && !/IPA-1/ { exit } n == 2' "$licence" \
        | sed -e '1d' -e 's/^ //' -e 's/^\.$//'
} > platform/gpu/debug_font_kana_licence.txt
