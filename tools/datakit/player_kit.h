// The player data kit: one playable character's motion animations and character document, built
// from a small description. One statement a line, '#' starts a comment, words are separated by
// blanks; colours are RRGGBB.
//
//   chara NAME PREFIX [PREFIX...]
//              the character document "NAME.xmlbin" (XML text) and, for every prefix, the 44
//              shared motions as "PREFIX.MOTION.ani", and each of the character's own motions
//              (ids 44 to 56) that a motion or frame statement names; required, once
//   colour RRGGBB
//              the figure's colour (default 3070D0)
//   motion NAME [pages N] [delay D] [loops S:L ...] [velocity VX VY] [origin X Y]
//              [floating [FIRST[-LAST] | action]] [attack PAGE LEFT TOP RIGHT BOTTOM VALUE]...
//              [arms DEGREES...]
//              one motion: N pages (1 to 64) of D ticks, loop sections of L pages from page S
//              (up to four), the header's velocity pair, the animation's origin in the picture's
//              pixels (default the figure's feet, 20 80; a cut-in picture drawn from the screen's
//              corner sets it off the picture), the airborne pages (every page, or FIRST
//              to LAST, or FIRST to the end) whose frames carry "floating" ("floating action":
//              the motion gets no action in the document, so a character playing it is airborne
//              when its action code says so; for a motion played both on the ground and in the
//              air; it takes no frame keys), and attack data on a
//              page (its info entry 0: a rectangle in the picture's pixels, from its top left
//              corner, and the attack value), and the arm's layer variants (up to 16): every page
//              is then the figure without its front arm over one variant per angle, the arm
//              at that angle from straight down (positive towards the figure's front), which
//              the character's arm pose picks when it draws
//   frame NAME PAGE KEY=VALUE...
//              frame keys of one page of a motion ("vec=5,0", "call0=SlidingSound", "se=@step")
//
// A motion that is not described has 2 pages (at least one per loop section) of 4 ticks and as
// many one-page loop sections, from page 0, as its motion requires. Each page is one 40 x 80
// picture of a stick figure in the character's colour, its origin at the figure's feet, whose pose
// depends on the motion and the page; the figure faces right and holds one arm forward, so that a
// mirrored drawing shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/img1_writer.h"

namespace datakit {

// The 32-bit picture of one page of a motion (id 0 to 56) of a_pages pages in the colour 0xRRGGBB.
Img1Image player_kit_figure(uint32_t a_rgb, int a_motion, int a_page, int a_pages);

// The front arm alone, at a_degrees from straight down, where the figure of that page holds it.
Img1Image player_kit_arm(uint32_t a_rgb, int a_motion, int a_page, int a_pages, float a_degrees);

// Every file the description builds: the motion animations of each prefix in motion order, then
// the character document. Throws std::runtime_error "LINE: what" for a statement that is wrong.
std::vector<DataTreeFile> player_kit_files(const std::string& a_desc);

} // namespace datakit
