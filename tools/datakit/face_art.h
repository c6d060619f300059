// tsl-faces' description language: simple drawn speaker faces and pictures for conversations,
// each an 8-bit EDGE2 document with index 0 transparent. One statement a line, '#' starts a
// comment, words are separated by blanks; colours are RRGGBB.
//
//   face FILE [skin C] [hair C] [eyes C] [clothes C] [style short|long|tied] [mood M]
//              a bust of 80 x 96 pixels looking to the right, in two pages: eyes open (90 ticks)
//              and a blink (6 ticks); FILE "x.edg" is written as "x.edgex". M is smile, happy,
//              open, flat, frown or angry (the mouth, brows and cheeks)
//   picture FILE WIDTH HEIGHT [sky C C] [hills C C] [ground C] [sun C]
//              a landscape of WIDTH (a multiple of 4) x HEIGHT: a sky fading between the two
//              colours from the top, the sun, two rows of hills, the ground and a few trees
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/edge_set.h"

namespace datakit {

// Builds every file the description lists, in order. Throws std::runtime_error "LINE: what"
// for a statement that is wrong.
std::vector<EdgeSetFile> build_face_set(const std::string& a_text);

} // namespace datakit
