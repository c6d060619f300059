// tsl-edgeset's description language: one text file that makes a whole set of placeholder
// layered animations (8-bit EDGE2 documents) and PNG pictures in one run. Every layer is drawn
// by the tool: a shape in the animation's colour, a hand that turns from page to page, and a
// caption naming the ids, the file and the page and layer, so each picture tells on screen what
// it stands for. One statement a line, '#' starts a comment, words are separated by blanks.
//
//   font PATH                  the face captions and texts are drawn with (a monospaced
//                              TrueType/OpenType face: text is set at 0.6 of its size a character)
//   edge IDS FILE PAGES LAYERS WIDTH HEIGHT RRGGBB [shape S] [delay D] [loops A-B,C-D]
//        [blend B] [names N1,N2,...] [origin centre|feet]
//                              an animation: IDS a comma list shown in the caption ("7,22"),
//                              FILE "x.edg" (written as "x.edgex"), every page PAGES x LAYERS
//                              of WIDTH x HEIGHT (a multiple of 4 wide); shape disc, ring, box,
//                              bar, frame, figure or arrow (pointing right; its further
//                              layers a white core); D ticks a page (4); the pages of each range
//                              A-B labelled as loop frames, one loop section per range; layers
//                              named "@blend=B" or N1, N2 ... (default l0, l1 ...); with an
//                              origin, written in the cache form ("qedg") with every picture
//                              held at its middle or at the middle of its bottom edge (else
//                              raw "EDGE2", drawn from the top-left corner)
//   page P [layers N] [size W H] [shape S] [delay D] [sheet] [plain]
//                              page P of the animation above differs: its layer count, size,
//                              shape or delay; a sheet page holds only a border and what the
//                              text, cells and box statements draw on it; a plain page only its
//                              shape, without hand or caption
//   text P L X Y SIZE TEXT...  draws TEXT (the rest of the line) with its top-left at (X, Y)
//   cells P L X Y CW CH SIZE CHARS
//                              draws each character of CHARS centred in its own CW x CH cell,
//                              the cells side by side from (X, Y)
//   box P L X0 Y0 X1 Y1 [TEXT...]
//                              a filled, bordered rectangle (X1, Y1 exclusive) with TEXT in it
//   label P SIZE TEXT...       page P becomes a menu label: layer 0 only TEXT in white from the
//                              left edge, centred on the page's height; layer 1 (if any) only a
//                              glow in the colour around the same letters, its highlighted form
//   png FILE WIDTH HEIGHT RRGGBB [shape S]
//                              a PNG picture with an alpha channel and its name drawn in
//
// text, cells, box and label refer to a page and layer of the last edge statement; sizes are pixel
// heights of the face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datakit {

struct EdgeSetFile {
    std::string name; // "effect01.edgex", "cube.png"
    std::vector<uint8_t> bytes;
};

// Builds every file the description lists, in order. Throws std::runtime_error "LINE: what"
// for a statement that is wrong.
std::vector<EdgeSetFile> build_edge_set(const std::string& a_text);

// The work of a program "PROGRAM DESCRIPTION OUT_DIR" that builds a set of files from one
// description with a_build and writes them into the folder, all or none (replace_files): 0, 1
// when the description cannot be read or is wrong or the files cannot be written (said on stderr
// with the program's name), 2 for wrong arguments.
int run_file_set_program(int argc, char** argv, const char* a_program,
                         std::vector<EdgeSetFile> (*a_build)(const std::string&));

} // namespace datakit
