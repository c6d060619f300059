// Shared pieces of the tests that draw conversation text: fonts rendered from a system font (a
// test skips without it) and a message.lua whose window and layout keys are all set.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/fm1_writer.h"

namespace message_test {

inline constexpr char kSystemFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

// An FM1 font of the characters of a_text, rendered at a_size pixels into a_cell-pixel cells.
inline std::vector<uint8_t> font_file(const std::u16string& a_text, int a_size, int a_cell)
{
    datakit::FontRenderOptions o;
    o.font_path = kSystemFont;
    o.pixel_size = a_size;
    o.cell_width = o.cell_height = a_cell;
    o.page_width = o.page_height = 256;
    for (char16_t ch : a_text)
        if (ch > u' ' && std::find(o.codes.begin(), o.codes.end(), ch) == o.codes.end())
            o.codes.push_back(ch);
    return datakit::fm1_file(datakit::fm1_render(o));
}

inline constexpr char kMessageLua[]
    = "textwindow_alpha = 200\n"
      "textwindow_rect = {0, 372, 640, 480}\ntextlayout_rect = {120, 384, 0, 0}\n"
      "textwindow_rect2 = {0, 400, 640, 480}\ntextlayout_rect2 = {40, 410, 0, 0}\n"
      "name_lpos = {60, 348}\nname_rpos = {600, 348}\n"
      "textwindow_open_time = 10\ntextwindow_close_time = 10\n"
      "textlayout_bodycell = {24, 24}\ntextlayout_rubycell = {12, 12}\n"
      "textlayout_bodypitch = 24\ntextlayout_rowheight = 40\n"
      "panel_fade_time = 10\npanel_focus_time = 5\npanel_focus_brightness0 = 255\n"
      "panel_focus_brightness1 = 128\npanel_move_time = 8\nnoise_a1 = 90\nnoise_a2 = 200\n"
      "FacePanelPos_Hide = {-200, 60}\nFacePanelPos_Show = {300, 60}\n"
      "FacePanelPos_Unfocus = {260, 90}\n";

} // namespace message_test
