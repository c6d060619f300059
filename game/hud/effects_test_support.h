// Shared pieces of the effect tests: a data tree of fixture animations for the shared animation
// table, usable inside any fixture (also one with a video device, so the pictures become
// textures), and the animation documents it holds; and a fixture of a video device with a data
// tree of the effect files of effects_art_support.h, the effect parameters restored after each
// test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/gfx_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/core/screen_draw.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/data_tree.h"

namespace effects_test {

// One page per delay (in ticks), each a single layer: an a_size x a_size square of a_rgb.
inline datakit::EdgeRawDoc square_pages(const std::vector<uint32_t>& a_delays, uint16_t a_size, uint32_t a_rgb)
{
    datakit::EdgeRawDoc doc;
    doc.bpp = 8;
    std::array<uint32_t, 256> palette{};
    palette[1] = a_rgb & 0xFFFFFFu;
    doc.palettes.push_back(palette);
    for (uint32_t delay : a_delays) {
        datakit::EdgeRawPage page;
        page.width = a_size;
        page.height = a_size;
        page.delay = delay * 100;
        datakit::EdgeRawLayer layer;
        layer.name = "body";
        layer.delay = delay * 100;
        layer.pixels.assign(size_t{a_size} * a_size, 1);
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return doc;
}

// A temporary data tree for the length of a test, put up and taken down by its owner. The
// shared animation table is emptied when it goes.
class FixtureTree : public core_test::DataTreeTest {
public:
    FixtureTree() { SetUp(); }
    ~FixtureTree() override
    {
        tslEdgeRes_Clear();
        TearDown();
    }
    void TestBody() override {}

    // Writes the shared animation of the id as its loose ".edgex" file.
    void add_shared(int32_t a_id, const datakit::EdgeRawDoc& a_doc)
    {
        write({{std::string(tslEdgeRes_FileName(a_id)) + "ex", datakit::edge2_file(a_doc), false}});
    }
};

// A video device on a 640 x 480 target with the screen transform, a data tree of the effect
// files and effect parameters chosen by the tests.
class EffectScene : public core_test::DataTreeVideoTest {
protected:
    void SetUp() override
    {
        core_test::DataTreeVideoTest::SetUp();
        write(effect_files());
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
        core_test::DataTreeVideoTest::TearDown();
    }

    tslParamsEffect m_saved;
};

} // namespace effects_test
