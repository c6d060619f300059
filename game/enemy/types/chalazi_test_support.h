// Shared pieces of the tests of the Chalazi and of the enemies that carry or throw it: the enemy
// world of enemy_test_support.h with the Chalazi's document, the shared pictures the small flying
// enemies draw (arrows, so that rotation and mirroring show) and a way to draw the enemy layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/core/screen_draw.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/types/chalazi.h"
#include "game/hud/items/item_fixture_data.h"
#include "game/stage/stage_step.h"
#include "tools/datakit/anim_writer.h"

namespace chalazi_test {

using namespace enemy_test;

enum class Points { Left, Up };

// An 8-bit document of a_pages pages of a_layers layers, each an arrow in the colour pointing left
// or up with a white mark whose place tells the page and layer (row by page, column by layer).
inline datakit::EdgeRawDoc arrow_doc(int a_pages, int a_layers, uint16_t a_size, uint32_t a_rgb, Points a_points)
{
    datakit::EdgeRawDoc doc;
    std::array<uint32_t, 256> palette{};
    palette[1] = a_rgb & 0xFFFFFFu;
    palette[2] = 0xFFFFFF;
    doc.palettes.push_back(palette);
    const int n = a_size;
    for (int p = 0; p < a_pages; ++p) {
        datakit::EdgeRawPage page;
        page.width = a_size;
        page.height = a_size;
        for (int l = 0; l < a_layers; ++l) {
            datakit::EdgeRawLayer layer;
            layer.name = "l" + std::to_string(l);
            layer.pixels.assign(size_t(n) * size_t(n), 0);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    // Along the arrow: 0 at its tip; across it: the distance from its axis.
                    const int along = a_points == Points::Left ? x : y;
                    const int across = std::abs((a_points == Points::Left ? y : x) - n / 2);
                    const bool head = along < n / 2 && across <= along / 2;
                    const bool stem = along >= n / 2 && along < n - 1 && across <= n / 8;
                    const bool mark = x >= 1 + 3 * l && x < 3 + 3 * l && y >= 1 + 3 * p && y < 3 + 3 * p;
                    if (mark)
                        layer.pixels[size_t(y * n + x)] = 2;
                    else if (head || stem)
                        layer.pixels[size_t(y * n + x)] = 1;
                }
            page.layers.push_back(layer);
        }
        doc.pages.push_back(page);
    }
    return doc;
}

class ChalaziWorld : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        write({text("chalazi.xmlbin", "<?xml?><chara name=\"chalazi\"/>")});
        write(item_test::item_animations()); // the gems of defeats
        Shared(2, arrow_doc(6, 1, 16, 0xFFD040, Points::Left));
        Shared(55, arrow_doc(4, 1, 16, 0xFF6060, Points::Left));
        Shared(168, arrow_doc(6, 2, 16, 0xE0A0FF, Points::Up));
    }
    void TearDown() override
    {
        for (tslCChara* chara : m_held)
            chara->release();
        m_held.clear();
        EnemyTest::TearDown();
    }

    // Keeps a reference for the test, so the character can be looked at after the world let it go.
    template <class T>
    T* Hold(T* a_chara)
    {
        a_chara->addref();
        m_held.push_back(a_chara);
        return a_chara;
    }
    static bool Killed(const tslCChara* a_chara) { return (a_chara->m_flags & TSL_CHARA_KILLED) != 0; }

    // Writes the shared animation of the id.
    void Shared(int32_t a_id, const datakit::EdgeRawDoc& a_doc)
    {
        write({{std::string(tslEdgeRes_FileName(a_id)) + "ex", datakit::edge2_file(a_doc), false}});
    }
    CChalazi* MakeChalazi(float a_x, float a_y, int32_t a_flags, float a_angle = 0.0f)
    {
        return m_world->Join(new CChalazi(a_x, a_y, a_flags, a_angle));
    }
    // A wall of the stage (collision group 4) standing at x.
    void Wall(float a_x)
    {
        BoxChara* wall = m_world->Join(new BoxChara(4));
        wall->m_pos = {a_x, 400.0f};
    }
    // The enemies' draw layer over a dark ground, with the stage's screen transform.
    void DrawEnemies()
    {
        fill(0xFF203040);
        tslDraw_SetScreenTransform();
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(14, 14);
        qvideo_close_scene(g_qvideo);
    }
    int32_t StageDraws() const { return m_stageRand.m_draws; }
    // The characters of type T, live or waiting to join, that the test has not seen before.
    template <class T>
    std::vector<T*> Fresh(std::set<int32_t>* a_seen) const
    {
        std::vector<T*> found;
        for (const auto* list : {&m_world->m_manager.m_active, &m_world->m_manager.m_pending})
            for (tslCChara* c : *list)
                if (auto* t = dynamic_cast<T*>(c); t && a_seen->insert(c->m_id).second)
                    found.push_back(t);
        return found;
    }

    std::vector<tslCChara*> m_held;
};

} // namespace chalazi_test
