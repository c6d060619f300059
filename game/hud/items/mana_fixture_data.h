// The fixture data of the mana decorations' tests and benchmark: every kind's settings for a
// "settings.lua" and a small sparkle animation for "effect28.edgex".
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/datakit/anim_writer.h"

namespace mana_test {

// The values every kind starts with; a test appends Lua lines that override some of them.
inline std::string kind_settings()
{
    std::string text;
    for (const char letter : {'0', '1', 'T', 'P', 'F'}) {
        const std::string k(1, letter);
        text += "ManaEffectScrollRateMin_" + k + " = 0.5\n";
        text += "ManaEffectScrollRateMax_" + k + " = 1.0\n";
        text += "ManaEffectBrightnessMin_" + k + " = 50\n";
        text += "ManaEffectBrightnessMax_" + k + " = 200\n";
        text += "ManaEffectScaling_" + k + " = 1.0\n";
        text += "ManaEffectPosMaxY_" + k + " = 100000\n";
        text += "ManaEffectBaseSpeedX_" + k + " = 0.5\n";
        text += "ManaEffectBaseSpeedY_" + k + " = -0.25\n";
        text += "ManaEffectMotionRangeMin_" + k + " = 2.0\n";
        text += "ManaEffectMotionRangeMax_" + k + " = 6.0\n";
        text += "ManaEffectMotionParamMin_" + k + " = 0.05\n";
        text += "ManaEffectMotionParamMax_" + k + " = 0.2\n";
        text += "ManaEffectLifeTime_" + k + " = 120\n";
        text += "ManaEffectFadeInTime_" + k + " = 10\n";
        text += "ManaEffectFadeOutTime_" + k + " = 10\n";
    }
    return text;
}

// A soft round 16 x 16 dot of a grey ramp; index 0 (the corners) is transparent.
inline std::vector<uint8_t> sparkle_animation()
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 8;
    std::array<uint32_t, 256> ramp{};
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i * 0x010101u;
    doc.palettes.push_back(ramp);
    doc.trans_index = 0;
    datakit::EdgeRawPage page;
    page.width = 16;
    page.height = 16;
    datakit::EdgeRawLayer layer;
    layer.name = "dot";
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 7.5f, static_cast<float>(y) - 7.5f);
            layer.pixels.push_back(static_cast<uint8_t>(d >= 8.0f ? 0 : 255 - static_cast<int>(d * 31.0f)));
        }
    page.layers.push_back(layer);
    doc.pages.push_back(page);
    return datakit::edge2_file(doc);
}

} // namespace mana_test
