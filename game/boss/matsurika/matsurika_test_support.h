// What the tests of Matsurika share: her character document (the nine motions, six frames each;
// a knock-down flies until she touches the ground, then lies in loop section 1; the get-up has no
// loop and plays through),
// the files her attacks' objects read, the human-shaped bosses' fixture tree and world (floor at y 400, view (0,
// 0)-(640, 480), camera base (320, 240), both generators seeded), a player double that can be told it floats, and a
// Matsurika standing in that world with her AI off.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/boss/boss_creators.h"
#include "game/boss/common/boss_fx_test_support.h"
#include "game/boss/common/cell_test_support.h"
#include "game/boss/common/human_frame_test_support.h"
#include "game/boss/matsurika/matsurika.h"
#include "game/core/chara_test_support.h"
#include "game/core/core_test_support.h"
#include "game/player/player.h"

namespace matsurika_test {

inline constexpr const char* kDoc = R"(<?xml version="1.0"?>
<chara name="matsurika">
  <action name="BASE"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="CROUCH"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE1"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="DAMAGE2"><frame floating="1"/><frame floating="1" call0="ExitLoopIfTouchGround"/>
    <frame floating="1" call0="ExitLoopIfTouchGround"/><frame/><frame/><frame/></action>
  <action name="DAMAGE3"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="EVENT"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="FLY"><frame floating="1"/><frame floating="1"/><frame floating="1"/><frame floating="1"/>
    <frame floating="1"/><frame floating="1"/></action>
  <action name="SHOT"><frame/><frame/><frame/><frame/><frame/><frame/></action>
  <action name="WAKE"><frame/><frame/><frame/><frame/><frame/><frame/></action>
</chara>
)";

// The player as the fight sees it, floating when told so.
class FloatingPlayer : public TestChara {
public:
    float GetParam(int32_t a_id) override
    {
        if (a_id == 17)
            return floating ? 1.0f : 0.0f;
        return TestChara::GetParam(a_id);
    }
    bool floating = false;
};

class MatsurikaTest : public human_frame_test::HumanBossTest {
protected:
    void SetUp() override
    {
        HumanBossTest::SetUp();
        // Besides her document: what the objects of her attacks read (the Chalazi's document, the
        // cube textures of the Konopi rings, the water band of the pillars).
        SetUpWorld(
            {core_test::loose("matsuri.xmlbin", kDoc),
             core_test::loose("chalazi.xmlbin", "<?xml?><chara name=\"chalazi\"/>"),
             {"cube.png",
              cell_test::cube_sheet({0xFFE04040, 0xFF40E040, 0xFF4040E0, 0xFFE0E040, 0xFFE040E0, 0xFF40E0E0}), false},
             {"folmyne_water.edgex", boss_fx_test::water_anim(), false},
             {"cube2.png",
              cell_test::cube_sheet({0xFF803020, 0xFF208030, 0xFF203080, 0xFF808020, 0xFF802080, 0xFF208080}), false}},
            3, {{169, {}}});
        // The fixture's player stands aside; the floating double takes its place.
        m_floater = m_world->Join(new FloatingPlayer);
        m_floater->m_collGroup = 1;
        m_floater->m_type = 1;
        m_floater->m_pos = {100.0f, 400.0f};
        g_player = m_floater;
    }

    // Matsurika at (x, y), facing a_facing, her AI still off.
    tslCMatsurika* Spawn(float a_x = 400.0f, float a_y = 400.0f, int32_t a_facing = -1)
    {
        auto* boss = static_cast<tslCMatsurika*>(tslMatsurika_Create());
        m_world->Join(boss);
        boss->m_pos = {a_x, a_y};
        boss->SetDirection(a_facing);
        return boss;
    }

    FloatingPlayer* m_floater = nullptr;
};

} // namespace matsurika_test
