// Shared pieces of the game core's tests: a fixture data tree (loose files and an archive with
// its name key) registered as the data sources, with error reports only counted and message
// boxes written to standard error; with or without a video object on a windowless device.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "engine/script/lua_test_support.h"
#include "game/core/data.h"
#include "platform/sys/debug.h"
#include "tools/datakit/data_tree.h"

namespace core_test {

using lua_test::ReportWatch;

// A loose file of the tree.
inline datakit::DataTreeFile loose(const std::string& a_name, const std::string& a_text)
{
    return {a_name, datakit::text_bytes(a_text), false};
}

// A file packed into the tree's archive.
inline datakit::DataTreeFile packed(const std::string& a_name, const std::string& a_text)
{
    return {a_name, datakit::text_bytes(a_text), true};
}

// The data tree over any fixture base (its SetUp runs first, its TearDown last).
template <class Base>
class DataTreeOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        qerr_flags = 0;
        plat::set_message_box_hook(
            [](const std::string&, const std::string& a_text) { std::fputs(a_text.c_str(), stderr); });
        m_dir = std::filesystem::temp_directory_path()
                / ("tsl_core_" + std::to_string(getpid()) + "_"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        qfs_clear_paths();
        qfs_add_path(m_dir.c_str());
        qfs_add_path((m_dir / "data_t.dat").c_str());
    }
    void TearDown() override
    {
        tslData_ClearLuabinCache();
        tslData_ClearXmlCache();
        qfs_clear_paths();
        plat::set_message_box_hook(nullptr);
        std::filesystem::remove_all(m_dir);
        Base::TearDown();
    }

    // Adds files to the tree (the archive is rewritten with the archived files of this call).
    void write(const std::vector<datakit::DataTreeFile>& a_files)
    {
        datakit::write_data_tree(m_dir, a_files, datakit::test_name_key());
    }

    std::filesystem::path m_dir;
};

using DataTreeTest = DataTreeOn<::testing::Test>;
// The data tree with a video object (g_qvideo), for loaders that make textures.
using DataTreeVideoTest = DataTreeOn<gfx_test::VideoFixture>;

} // namespace core_test
