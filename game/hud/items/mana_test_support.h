// Shared pieces of the mana decorations' tests: a video device, a data tree holding a
// "settings.lua" with every kind's mana settings and the sparkle animation "effect28.edgex", the
// generators seeded, and the mana switches cleared around every test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/items/mana_particle.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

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

class ManaFixture : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        m_dir = std::filesystem::temp_directory_path()
                / ("tsl_mana_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        qfs_clear_paths();
        qfs_add_path(m_dir.c_str());
        qfs_add_path((m_dir / "data_t.dat").c_str());
        UseSettings("");
        qrand_init(&g_qrand, 2026);
        qcrt_srand(7);
        ResetSwitches();
    }
    void TearDown() override
    {
        ResetSwitches();
        tslEdgeRes_Clear();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        std::filesystem::remove_all(m_dir);
        VideoFixture::TearDown();
    }

    // Rewrites the data tree with the kind settings plus the extra Lua lines, and reloads them.
    void UseSettings(const std::string& a_extra)
    {
        datakit::write_data_tree(m_dir,
                                 {{"settings.luabin", datakit::text_bytes(kind_settings() + a_extra), true},
                                  {"effect28.edgex", sparkle_animation(), true}},
                                 datakit::test_name_key());
        tslData_ClearLuabinCache();
        tslSettings_Load();
    }

    static void ResetSwitches()
    {
        tslStageManaWind = 0;
        tslStageManaWindB = 0;
        tslStageManaSuppress = false;
    }

    std::filesystem::path m_dir;
};

} // namespace mana_test
