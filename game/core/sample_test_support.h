// Tests on the sample data set the build makes: TSL_SAMPLE_DIR (set by the test target) holds its
// loose files and its archive "data_t.dat".
#pragma once

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"

namespace core_test {

// Makes the sample data set's loose files and its archive the only data sources.
inline void MountSampleData()
{
    qfs_clear_paths();
    qfs_add_path(TSL_SAMPLE_DIR);
    qfs_add_path(TSL_SAMPLE_DIR "/data_t.dat");
}

// The sample data set as the data sources, reports kept out of the log; afterwards the settings
// and the cached Lua chunks are let go and the sources cleared.
class SampleDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qerr_flags = 0;
        MountSampleData();
    }
    void TearDown() override
    {
        tslSettings_Release();
        tslData_ClearLuabinCache();
        qfs_clear_paths();
    }
};

// A 640 x 480 video with the sample data set as the only source, reports kept out of the log;
// afterwards the edge resources, the settings and the cached Lua chunks and XML trees are let go,
// the sources cleared and the video released. Fixtures add their own loads after SetUp() and
// their own releases before TearDown().
class SampleVideoTest : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        gfx_test::VideoFixture::SetUp();
        qerr_flags = 0;
        MountSampleData();
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        tslSettings_Release();
        tslData_ClearLuabinCache();
        tslData_ClearXmlCache();
        qfs_clear_paths();
        gfx_test::VideoFixture::TearDown();
    }
};

} // namespace core_test
