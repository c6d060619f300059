// The effect tests' fixture: a video device and a data tree of the effect files of
// effects_art_support.h, with the effect parameters restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "tools/datakit/data_tree.h"

namespace effects_test {

// A video device on a 640 x 480 target with the screen transform, a data tree of the effect
// files and effect parameters chosen by the tests.
class EffectScene : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        m_dir = std::filesystem::temp_directory_path()
                / ("tsl_hud_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        write(effect_files());
        qfs_clear_paths();
        qfs_add_path(m_dir.c_str());
        m_saved = tslParams_Effect;
        tslSettings_Load();
        tslDraw_SetScreenTransform();
    }
    void TearDown() override
    {
        tslParams_Effect = m_saved;
        tslEffect_ReleaseResources();
        tslSettings_Release();
        tslEdgeRes_Clear();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
        std::filesystem::remove_all(m_dir);
        gfx_test::VideoFixture::TearDown();
    }

    void write(const std::vector<datakit::DataTreeFile>& a_files)
    {
        datakit::write_data_tree(m_dir, a_files, datakit::test_name_key());
    }

    std::filesystem::path m_dir;
    tslParamsEffect m_saved;
};

} // namespace effects_test
