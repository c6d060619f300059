// Shared pieces of the HUD and effect tests: a video object on the software device together with
// a fixture data tree registered as the data source (for parameter files and the shared
// animations), and 8-bit shared-animation documents painted from a function.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "engine/io/search_paths.h"
#include "engine/script/lua_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace hud_test {

using lua_test::ReportWatch;

// One page of an 8-bit document: index(x, y) per pixel (0 is transparent).
struct PageArt {
    uint16_t width = 0;
    uint16_t height = 0;
    std::function<uint8_t(int, int)> index;
};

// An 8-bit document of one-layer pages over a grey ramp (index i is grey i).
inline std::vector<uint8_t> edge_file(const std::vector<PageArt>& a_pages)
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 8;
    std::array<uint32_t, 256> ramp{};
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i * 0x010101u;
    doc.palettes.push_back(ramp);
    for (const PageArt& art : a_pages) {
        datakit::EdgeRawPage page;
        page.width = art.width;
        page.height = art.height;
        datakit::EdgeRawLayer layer;
        layer.name = "art";
        for (int y = 0; y < art.height; ++y)
            for (int x = 0; x < art.width; ++x)
                layer.pixels.push_back(art.index(x, y));
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::edge2_file(doc);
}

// The video fixture on a 640 x 480 screen with a fixture data tree as the data sources.
class HudVideoTest : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        qvideo_set_screen(640, 480);
    }
    void TearDown() override
    {
        tslEdgeRes_Clear();
        core_test::DataTreeVideoTest::TearDown();
    }

    static datakit::DataTreeFile text(const std::string& a_name, const std::string& a_text)
    {
        return {a_name, datakit::text_bytes(a_text), false};
    }
};

} // namespace hud_test
