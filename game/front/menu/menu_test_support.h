// Shared pieces of the menu tests: the video fixture over a data tree holding "title.lua", the
// settings and small stand-ins for the menu art. Every page of "title_tex01.edg" is 8 x 4: layer
// 0 fills the left half with grey 10 + 5 x page, layer 1 (the highlight) the right half with
// grey 250, so a pixel tells which page and layer was drawn. "cursor.edg" is one 8 x 4 page:
// the body (grey 160) on the left, the glow (grey 255) on the right.
#pragma once

#include <string>
#include <vector>

#include "engine/io/le_bytes.h"
#include "game/core/params.h"
#include "game/hud/hud_test_support.h"
#include "tools/datakit/img1_writer.h"

namespace menu_test {

constexpr int32_t kTitlePages = 49;

inline int32_t page_grey(int32_t a_page)
{
    return 10 + 5 * (a_page % kTitlePages);
}

// An 8-bit document of 8 x 4 pages with two layers, each painted by index(page, layer, x, y).
template <class F>
std::vector<uint8_t> two_layer_edge(int32_t a_pages, F a_index)
{
    datakit::EdgeRawDoc doc;
    std::array<uint32_t, 256> ramp{};
    for (uint32_t i = 0; i < 256; ++i)
        ramp[i] = i * 0x010101u;
    doc.palettes.push_back(ramp);
    for (int32_t p = 0; p < a_pages; ++p) {
        datakit::EdgeRawPage page;
        page.width = 8;
        page.height = 4;
        for (int32_t l = 0; l < 2; ++l) {
            datakit::EdgeRawLayer layer;
            layer.name = "l" + std::to_string(l);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                    layer.pixels.push_back(a_index(p, l, x, y));
            page.layers.push_back(layer);
        }
        doc.pages.push_back(page);
    }
    return datakit::edge2_file(doc);
}

// A stand-in "logo.tex": 4 x 4 opaque pixels 0xFF3060C0.
inline std::vector<uint8_t> logo_file()
{
    datakit::Img1Image logo = datakit::img1_blank(4, 4, 0);
    for (uint32_t i = 0; i < 16; ++i)
        qio_set_le32(&logo.rows[i * 4], 0xFF3060C0u);
    return datakit::img1_file(logo);
}

class MenuVideoTest : public hud_test::HudVideoTest {
protected:
    void SetUp() override
    {
        hud_test::HudVideoTest::SetUp();
        write({{"title_tex01.edgex", two_layer_edge(kTitlePages,
                                                    [](int32_t p, int32_t l, int x, int) -> uint8_t {
                                                        if (l == 0)
                                                            return x < 4 ? static_cast<uint8_t>(page_grey(p)) : 0;
                                                        return x >= 4 ? 250 : 0;
                                                    }),
                false},
               {"cursor.edgex", two_layer_edge(1,
                                               [](int32_t, int32_t l, int x, int) -> uint8_t {
                                                   if (l == 0)
                                                       return x < 4 ? 160 : 0;
                                                   return x >= 4 ? 255 : 0;
                                               }),
                false}});
        fill(0xFF000000);
        settings("TitleMenuCursorBlinkInterval = 8\n");
    }
    void TearDown() override
    {
        tslSettings_Release();
        hud_test::HudVideoTest::TearDown();
    }

    // Replaces the settings table and "title.lua".
    void settings(const std::string& a_text)
    {
        write({text("settings.luabin", a_text)});
        tslData_ClearLuabinCache();
        tslSettings_Release();
        tslSettings_Load();
    }
    void title(const std::string& a_text)
    {
        write({text("title.luabin", a_text)});
        tslData_ClearLuabinCache();
    }

    // The grey level of a pixel (its blue channel).
    int32_t grey(int a_x, int a_y) const { return static_cast<int32_t>(pixel(a_x, a_y) & 0xFF); }
};

} // namespace menu_test
