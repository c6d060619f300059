// Animations for the map NPC's tests: a small figure looking right, one page a frame, with the
// frames' kinds chosen by the test ('N' normal, 'L' loop), so that a test can lay out the loop
// sections the NPC stands in, turns through and holds its turned pose in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/img1_writer.h"

namespace npc_test {

// A 16 x 32 figure with its origin at its feet: a body in the colour and a nose on its right.
inline datakit::Img1Image figure(uint32_t a_rgb)
{
    constexpr uint32_t kW = 16;
    constexpr uint32_t kH = 32;
    datakit::Img1Image img = datakit::img1_blank(kW, kH, 0);
    img.origin_x = kW / 2;
    img.origin_y = kH;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const bool body = x >= 3 && x < 11 && y >= 4;
            const bool head = x >= 3 && x < 13 && y >= 4 && y < 12;
            const bool nose = x >= 11 && x < 15 && y >= 6 && y < 9;
            if (!body && !head && !nose)
                continue;
            const uint32_t c = nose ? 0xFFFFFFu : head ? (a_rgb | 0x404040u) : a_rgb;
            uint8_t* p = &img.rows[(y * kW + x) * 4];
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
            p[3] = 0xFF;
        }
    return img;
}

// One page a frame, each kind from the text ('L' a loop frame, anything else normal), every
// frame held for a_delay ticks, the colours cycling through a few.
inline std::vector<uint8_t> frames_file(const std::string& a_kinds, uint32_t a_delay = 2)
{
    static const uint32_t kColours[] = {0x3070D0, 0xD07030, 0x30B050, 0xB040B0, 0xC0C030, 0x30C0C0};
    datakit::QedgDoc doc;
    for (size_t i = 0; i < a_kinds.size(); ++i) {
        datakit::QedgPage page;
        page.width = 16;
        page.height = 32;
        page.delay = a_delay;
        page.label = a_kinds[i] == 'L' ? QEDGE_LABEL_LOOP : 0xFFFFFFFFu;
        datakit::QedgLayer layer;
        layer.name = "figure";
        layer.image = figure(kColours[i % 6]);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::qedg_file(doc);
}

// Standing in section 0, turning, the turned pose in section 1, and a closing section 2 that
// lets the turned pose be found again when playing backwards.
inline constexpr const char* kTurnLoopKinds = "LNNLNL";
// One loop section: no turned pose to hold, so a turn flips the facing.
inline constexpr const char* kPlainKinds = "LNN";

} // namespace npc_test
