// Power-up and general items frame by frame against a test player 1: the arrival on a stand and
// when the item can be taken, what taking it does (the flying light and the weapon panel, or the
// timed power-up at once; the record's function; the message started as a stage script thread,
// every byte of it intact), the general item's life, who may take them, and two frames against
// their golden images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/anim/edge_player.h"
#include "engine/gfx/render_state.h"
#include "engine/script/lua_binding.h"
#include "game/hud/effects.h"
#include "game/hud/effects_art_support.h"
#include "game/hud/flying_item_light.h"
#include "game/hud/gauge_layout.h"
#include "game/hud/items/item_factory.h"
#include "game/hud/items/item_table.h"
#include "game/hud/items/item_test_support.h"
#include "game/hud/items/powerup_item.h"
#include "game/stage/stage_script.h"

namespace {

// A stage script host that records the threads it is asked to start.
class RecordingScript : public tslCStageScript {
public:
    int32_t StartThread(const char* a_source) override
    {
        started.push_back(a_source);
        return 0;
    }
    void StartThreadTemp(const char*) override {}
    bool HasTempThread() const override { return false; }
    void ResumeTemp() override {}

    std::vector<std::string> started;
};

// Records: a power-up downloaded over 120 frames (weapon 3), one that starts at once for 300
// frames (its "shot" not a number), a general item playing page 7 of "item.edg"; the functions
// count their calls in the script object's state.
const char kItemLua[] = "ItemTable = {\n"
                        "  {id = 5, icon_index = 1, download = 120, time = 600, shot = 3, se = 'item_se',\n"
                        "   func = function() taken5 = (taken5 or 0) + 1 end},\n"
                        "  {id = 6, icon_index = 9, download = 0, time = 300, shot = 'three', se = 12,\n"
                        "   func = 'not a function'},\n"
                        "  {id = 150, page = 7, func = function() taken150 = (taken150 or 0) + 1 end},\n"
                        "  {id = 7},\n"
                        "}\n"
                        "function GetEnemyItem() return {} end\n"
                        "itemstand_interval = 30\n"
                        "itemstand_custom_rect = {-32, -16, 32, 0}\n"
                        "itemstand_rotspeed = 0.05\n";

// "item.edg" as these tests draw it: page 0 the 256 x 128 icon sheet (32 x 32 cells, each a square
// of its own colour with a white bar along its top, so a turn about the vertical axis shows),
// pages 1 to 16 two layers of a centred glow (played as frames by a general item).
std::vector<uint8_t> item_sheet()
{
    datakit::QedgDoc doc;
    datakit::QedgPage sheet;
    sheet.width = 256;
    sheet.height = 128;
    datakit::QedgLayer icons;
    icons.name = "icons";
    icons.image = datakit::img1_blank(256, 128, 0);
    for (uint32_t y = 0; y < 128; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t cell = (y / 32) * 8 + x / 32;
            const uint32_t cx = x % 32;
            const uint32_t cy = y % 32;
            if (cx < 2 || cx > 29 || cy < 2 || cy > 29)
                continue;
            uint8_t* p = &icons.image.rows[(y * 256 + x) * 4];
            const bool bar = cy < 8;
            p[0] = bar ? 255 : static_cast<uint8_t>(40 + 6 * cell);
            p[1] = bar ? 255 : static_cast<uint8_t>(200 - 5 * cell);
            p[2] = bar ? 255 : static_cast<uint8_t>(120 + 4 * cell);
            p[3] = 255;
        }
    sheet.layers.push_back(icons);
    doc.pages.push_back(sheet);
    for (int page = 1; page < 17; ++page) {
        datakit::QedgPage glow_page;
        glow_page.width = 24;
        glow_page.height = 24;
        for (int layer = 0; layer < 2; ++layer)
            glow_page.layers.push_back(
                {"l" + std::to_string(layer), false, false, 8, 0xFFFFFFFF,
                 effects_test::glow(24 - 8 * static_cast<uint32_t>(layer), 0x40FF80u + 0x100000u * page)});
        doc.pages.push_back(glow_page);
    }
    return datakit::qedg_file(doc);
}

class PowerUpItem : public item_test::ItemTest {
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        WriteItemLua(kItemLua);
        // Centred glows for the effects: "effect03.edg" (the general item's glow and a power-up's
        // second arrival ring), "effect05.edg", "effect09.edg" (the falling light, the first ring).
        write({{"item.edgex", item_sheet(), false},
               {"effect03.edgex", effects_test::glow_anim({0x4080FF, 0x40FF80}, 32), false},
               {"effect05.edgex", effects_test::glow_anim({0xFF80FF}, 32), false},
               {"effect09.edgex", effects_test::glow_anim({0xFF8040, 0xFFE080}, 32), false}});
        tslGauge_LoadLayout();
    }
    void TearDown() override
    {
        g_stageScript = nullptr;
        ItemTest::TearDown();
    }

    static int32_t script_count(const char* a_name)
    {
        int32_t value = 0;
        QLua* script = tslItem_Script();
        if (script)
            script->getglobal_int(a_name, &value);
        return value;
    }
};

// On a stand the item waits one frame, lets its light fall for 20 and makes its rings: the player
// standing on it takes it in frame 22. Placed without a stand it is taken in the first frame.
TEST_F(PowerUpItem, OnAStandItCannotBeTakenDuringItsArrival)
{
    const struct {
        bool on_stand;
        int taken_in;
    } cases[] = {{true, 22}, {false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.on_stand);
        auto* item = Join(new tslCStaticItem(300, 380, 5, c.on_stand, ""));
        TestChara* player = JoinPlayer(300, 390);
        int frame = 0;
        while (item->m_state < 4 && frame < 40) {
            Frame();
            ++frame;
        }
        EXPECT_EQ(frame, c.taken_in);
        EXPECT_EQ(item->m_pickable, 0);
        EXPECT_EQ(item->GetBox(nullptr, TSL_BOX_SENSOR, 0), 0);
        if (c.on_stand) {
            EXPECT_NE(item->m_rings[0], nullptr);
            EXPECT_NE(item->m_rings[1], nullptr);
        }
        // Taken: it spins twice as fast and rises while it fades for 30 frames, then it is gone.
        Frame(); // state 4 -> 5, the fade starts
        const float spin = item->m_spin;
        const float y = item->m_pos.y;
        Frame();
        EXPECT_EQ(item->m_spin - spin, 6.0f);
        EXPECT_LT(item->m_pos.y, y);
        EXPECT_LT(item->GetAlpha(), 255);
        Frames(28);
        EXPECT_TRUE(Active(item));
        Frame();
        EXPECT_FALSE(Active(item));
        player->Kill();
        g_player = nullptr;
        Frame();
    }
}

// Left on its stand, the item's two arrival rings play their 80 frames and are let go on the
// next; the item itself stays to be taken.
TEST_F(PowerUpItem, ItsArrivalRingsAreLetGoAfterTheirEightyFrames)
{
    auto* item = Join(new tslCStaticItem(300, 380, 5, true, ""));
    int frame = 0;
    while (!item->m_rings[0] && frame < 40) {
        Frame();
        ++frame;
    }
    ASSERT_NE(item->m_rings[0], nullptr);
    Frames(80);
    EXPECT_NE(item->m_rings[0], nullptr);
    EXPECT_NE(item->m_rings[1], nullptr);
    Frame();
    EXPECT_EQ(item->m_rings[0], nullptr);
    EXPECT_EQ(item->m_rings[1], nullptr);
    Frames(2);
    EXPECT_TRUE(Active(item));
    EXPECT_EQ(item->m_state, 3);
}

// Download 120 with shot 3: one light carries the grant to the HUD and the weapon panel slides
// in; the light grants once, on arrival. Download 0: the timed power-up starts at once and the
// weapon index plays no part.
TEST_F(PowerUpItem, TakingItDownloadsTheWeaponOrStartsThePowerUpAtOnce)
{
    write({{"gauge.edgex", datakit::edge2_file(hud_test::gauge_sheet()), false},
           {"window.edgex", datakit::edge2_file(hud_test::window_sheet()), false}});
    g_gauge = new tslCGauge;
    TestChara* player = JoinPlayer(300, 390);
    auto* item = Join(new tslCStaticItem(300, 380, 5, false, ""));
    EXPECT_EQ(item->m_icon, 1);
    EXPECT_EQ(item->m_download, 120);
    EXPECT_EQ(item->m_duration, 600);
    QLuaref* record = tslItem_FindRecord(5);
    ASSERT_NE(record, nullptr);
    lua_State* table = record->state();
    record->release();
    const int top = lua_gettop(table);
    Frame();
    ASSERT_EQ(item->m_state, 4);
    EXPECT_EQ(lua_gettop(table), top) << "reading the record leaves the table's stack as it was";
    EXPECT_EQ(script_count("taken5"), 1);
    const std::vector<tslCFlyingItemLight*> lights = ActiveOf<tslCFlyingItemLight>();
    ASSERT_EQ(lights.size(), 1u);
    const tslItemGrantInfo& grant = lights[0]->m_grant;
    EXPECT_EQ(grant.owner, player);
    EXPECT_EQ(grant.weapon, 3);
    EXPECT_EQ(grant.icon, 1);
    EXPECT_EQ(grant.download, 120);
    EXPECT_EQ(grant.duration, 600);
    EXPECT_EQ(grant.flag, 1);
    EXPECT_EQ(grant.itemId, 5);
    EXPECT_EQ(ActiveOf<CItemGetEffect>().size(), 1u);
    EXPECT_EQ(g_gauge->m_weaponA.m_target, 0);
    EXPECT_EQ(g_gauge->m_weaponA.m_frames_left, 20);
    EXPECT_EQ(player->m_powerUpState, 0) << "the light has not arrived yet";

    int grants = 0;
    for (int frame = 0; frame < g_gaugeLayout.ItemLight_MoveTime + 30; ++frame) {
        Frame();
        if (player->m_powerUpState == 1) {
            ++grants;
            EXPECT_EQ(player->m_powerUpTimer, 120);
            EXPECT_EQ(player->m_powerUpWeapon, 3);
            player->m_powerUpState = 0;
        }
    }
    EXPECT_EQ(grants, 1);

    auto* timed = Join(new tslCStaticItem(300, 380, 6, false, ""));
    EXPECT_EQ(timed->m_icon, 9);
    Frame();
    EXPECT_EQ(timed->m_state, 4);
    EXPECT_TRUE(ActiveOf<tslCFlyingItemLight>().empty());
    EXPECT_EQ(player->m_powerUpState, 3);
    EXPECT_EQ(player->m_powerUpTimer, 300);
    EXPECT_EQ(player->m_powerUpDuration, 300);
    EXPECT_EQ(player->m_powerUpIcon, -1);
    EXPECT_EQ(player->m_powerUpWeapon, -1);
}

// An item without a record keeps icon -1 and 0 frames: taking it starts a power-up of 0 frames.
// A record without the keys gives icon 0 and 0 frames, and is no download either.
TEST_F(PowerUpItem, WithoutARecordItStartsAPowerUpOfNoFrames)
{
    TestChara* player = JoinPlayer(300, 390);
    for (const int32_t id : {42, 7}) {
        SCOPED_TRACE(id);
        auto* item = Join(new tslCStaticItem(300, 380, id, false, nullptr));
        EXPECT_EQ(item->m_icon, id == 42 ? -1 : 0);
        EXPECT_EQ(item->m_download, 0);
        EXPECT_EQ(item->m_duration, 0);
        EXPECT_EQ(item->m_message, "");
        Frame();
        EXPECT_EQ(item->m_state, 4);
        EXPECT_TRUE(ActiveOf<tslCFlyingItemLight>().empty());
        EXPECT_EQ(player->m_powerUpState, 3);
        EXPECT_EQ(player->m_powerUpTimer, 0);
        player->m_powerUpState = 0;
    }
}

// The message goes to "msg_async" as an escaped literal: quotes, backslashes, line breaks and a
// code page 932 character whose second byte is a backslash arrive as they were written. An empty
// message starts nothing, and so does any message without a script host.
TEST_F(PowerUpItem, TheMessageArrivesUnchanged)
{
    const std::string message = "it's \"x\" \\ \x95\x5C\n')--";
    RecordingScript script;
    g_stageScript = &script;
    JoinPlayer(300, 390);
    Join(new tslCStaticItem(300, 380, 6, false, message.c_str()));
    Join(new tslCStaticItem(300, 380, 6, false, ""));
    Frame();
    ASSERT_EQ(script.started.size(), 1u);

    lua_State* ls = luaL_newstate();
    ASSERT_EQ(luaL_dostring(ls, "function msg_async(name) received = name end"), 0);
    ASSERT_EQ(luaL_dostring(ls, script.started[0].c_str()), 0) << script.started[0];
    lua_getglobal(ls, "received");
    size_t length = 0;
    const char* received = lua_tolstring(ls, -1, &length);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(std::string(received, length), message);
    lua_close(ls);

    g_stageScript = nullptr;
    Join(new tslCStaticItem(300, 380, 6, false, "later"));
    Frame();
    EXPECT_EQ(script.started.size(), 1u);
}

// The general item: not collectable in its first 30 and last 30 frames, gone about 660 frames
// after it was made when nobody takes it; taken, it rises while it fades for 30 frames.
TEST_F(PowerUpItem, AGeneralItemLivesThirtySixHundredThirty)
{
    auto* item = Join(new tslCItem(300, 380, 150));
    EXPECT_EQ(item->m_type, 11);
    EXPECT_EQ(item->m_updateGroup, 1);
    EXPECT_EQ(item->m_anim->m_page_index, 7);
    int first = 0;
    int last = 0;
    int gone = 0;
    std::vector<float> fadingScales; // the glow behind it shrinks as it fades out
    for (int frame = 1; frame <= 700 && !gone; ++frame) {
        Frame();
        if (!Active(item))
            gone = frame;
        else if (item->GetBox(nullptr, TSL_BOX_SENSOR, 0)) {
            if (!first) {
                first = frame;
                EXPECT_EQ(item->m_glow.m_current, 255);
                EXPECT_FLOAT_EQ(item->m_glowScale.m_current, 0.2f);
            }
            last = frame;
        } else if (item->m_state == 4) {
            fadingScales.push_back(item->m_glowScale.m_current);
        }
    }
    EXPECT_EQ(first, 31);
    EXPECT_EQ(last, 632);
    EXPECT_EQ(gone, 663);
    ASSERT_FALSE(fadingScales.empty());
    EXPECT_FLOAT_EQ(fadingScales.front(), 0.2f); // the frame its fade-out starts
    for (size_t i = 1; i + 1 < fadingScales.size(); ++i)
        EXPECT_LT(fadingScales[i], fadingScales[i - 1]) << i;
    EXPECT_LT(fadingScales.back(), 0.01f);

    QRect box;
    auto* taken = Join(new tslCItem(300, 380, 150));
    Frames(31);
    ASSERT_EQ(taken->GetBox(&box, TSL_BOX_SENSOR, 0), 1);
    EXPECT_EQ(box.left, -16);
    EXPECT_EQ(box.top, -24);
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_EQ(taken->GetBox(&box, TSL_BOX_BODY, 0), 0);
    JoinPlayer(300, 390);
    Frame();
    EXPECT_EQ(taken->m_state, 5);
    EXPECT_EQ(script_count("taken150"), 1);
    const float y = taken->m_pos.y;
    Frames(2);
    EXPECT_LT(taken->m_pos.y, y);
    Frames(28);
    EXPECT_TRUE(Active(taken));
    Frame();
    EXPECT_FALSE(Active(taken));
}

// Only player 1's body takes an item: neither the partner nor a dead player 1.
TEST_F(PowerUpItem, ThePartnerAndADeadPlayerTakeNothing)
{
    for (const bool dead : {false, true}) {
        SCOPED_TRACE(dead);
        TestChara* player = JoinPlayer(100, 390);
        TestChara* partner = Join(item_test::make_player(300, 390));
        if (dead) {
            player->m_pos = {300, 390};
            player->m_life = 0;
        }
        auto* powerup = Join(new tslCStaticItem(300, 380, 5, false, ""));
        auto* general = Join(new tslCItem(300, 380, 150));
        Frames(40);
        EXPECT_EQ(powerup->m_state, 3);
        EXPECT_EQ(general->m_state, 2);
        EXPECT_TRUE(ActiveOf<tslCFlyingItemLight>().empty());
        EXPECT_EQ(script_count("taken5"), 0);
        EXPECT_EQ(script_count("taken150"), 0);
        for (tslCChara* c : {static_cast<tslCChara*>(player), static_cast<tslCChara*>(partner),
                             static_cast<tslCChara*>(powerup), static_cast<tslCChara*>(general)})
            c->Kill();
        g_player = nullptr;
        Frame();
    }
}

class PowerUpItemGolden : public PowerUpItem {
protected:
    void Draw()
    {
        fill(0xFF000000);
        qvideo_open_scene(g_qvideo);
        tslStage_DrawLayers(0, 21);
        qvideo_close_scene(g_qvideo);
    }
};

// Two items arriving on stands (one with its light falling, one with its rings spreading) and one
// placed without a stand.
TEST_F(PowerUpItemGolden, PowerUpArrivingOnAStand)
{
    tslItem_CreateWithStand(5, 160, 300, "", nullptr, nullptr);
    Frames(20);
    tslItem_CreateWithStand(6, 320, 300, "", nullptr, nullptr);
    Join(new tslCStaticItem(480, 300, 5, false, ""));
    Frames(10);
    Draw();
    gfx_test::expect_golden(target(), "items_powerup_arrival.png");
}

// General items fading in, collectable and taken.
TEST_F(PowerUpItemGolden, GeneralItem)
{
    Join(new tslCItem(200, 300, 150));
    Frames(40);
    Join(new tslCItem(320, 300, 150));
    auto* taken = Join(new tslCItem(440, 300, 150));
    Frames(15);
    taken->m_state = 5;
    Frames(10);
    Draw();
    gfx_test::expect_golden(target(), "items_general.png");
}

} // namespace
