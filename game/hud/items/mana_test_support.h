// Shared pieces of the mana decorations' tests: a video device, a data tree holding a
// "settings.lua" with every kind's mana settings and the sparkle animation "effect28.edgex", the
// generators seeded, and the mana switches cleared around every test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/app/random.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/items/mana_fixture_data.h"
#include "game/hud/items/mana_particle.h"
#include "tools/datakit/data_tree.h"

namespace mana_test {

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
