// tsl-anim's description language: a small text file plus PNG frames that builds an EDGE2,
// qedg, .ani, .anilist or background file. One statement a line, '#' starts a comment, words
// are separated by blanks; paths are relative to the description's folder. The first
// statement names the format:
//
//   edge2 8|24            layered animation, raw form (8-bit layers need palette PNGs)
//     palette FILE.png    the document palette (default: the first layer's palette)
//     transparent INDEX RRGGBB
//     page NAME DELAY [label L] [flag N]
//     layer NAME FILE.png [delay D] [label L] [hidden] [flag N]
//   qedg NAME             layered animation, cache form
//     page NAME DELAY [label L] [flag N]
//     layer NAME FILE.png [delay D] [label L] [hidden] [flag N] [format F] [ox X] [oy Y]
//                         (X, Y: the picture's origin, the point drawn at the layer's place)
//   ani ORIGIN_X ORIGIN_Y [facing F]
//     loop START LENGTH   (at most four)
//     extra A B C D
//     page NAME DELAY [base N] [variants N] [blend B]
//     info KEY A B C D E F
//     layer NAME FILE.png [blend B]
//   anilist
//     entry FILE.txt      an ani description
//     empty
//   bg
//     bounds LEFT TOP RIGHT BOTTOM
//     layer [x X] [y Y] [scale S] [blend B] [repeat W] [depth D]
//     image FILE.png      the layer's next 1024-pixel strip
//     line X1 Y1 X2 Y2    a line of the primary list (after "secondary": of the second list)
//     secondary
//
// Delays are in ticks. A label L is "skip", "loop", "third" or six hex digits RRGGBB. A page's
// size is that of its first layer's picture; a page's base count defaults to its layers less
// its variants.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datakit {

// Builds the file the description names. Throws std::runtime_error "LINE: what" for errors.
std::vector<uint8_t> build_anim(const std::string& a_text, const std::filesystem::path& a_dir);
// The same, reading the description from a file.
std::vector<uint8_t> build_anim_file(const std::filesystem::path& a_path);

} // namespace datakit
