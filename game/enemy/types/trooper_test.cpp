#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/anim/tween.h"
#include "engine/gfx/video.h"
#include "game/core/game_flags.h"
#include "game/core/screen_draw.h"
#include "game/enemy/map_enemies.h"
#include "game/enemy/types/chalazi.h"
#include "game/enemy/types/scripted_test_support.h"
#include "game/enemy/types/trooper.h"
#include "game/hud/effects.h"
#include "game/hud/effects_dust.h"
#include "game/player/action_codes.h"
#include "game/stage/stage_lua.h"
#include "game/stage/stage_step.h"

namespace {

using namespace scripted_test;

constexpr int32_t kShieldCommand = 0x800042;

// A player shot: type 3 on the player's side, full power or not (parameter 100), counting the
// walls it met.
class PlayerShot : public BoxChara {
public:
    explicit PlayerShot(bool a_full)
        : BoxChara(1),
          full(a_full)
    {
        m_type = 3;
        m_vel = {8.0f, 0.0f};
    }
    float GetParam(int32_t a_id) override { return a_id == 100 && full ? 1.0f : tslCChara::GetParam(a_id); }
    void OnTerrainCollision(const QMapLine*, int32_t) override { ++walls; }

    bool full;
    int32_t walls = 0;
};

class Trooper : public ScriptedEnemyTest {
protected:
    CTrooper* Make(float a_x, float a_y, int32_t a_flags, int32_t a_actionType = 0)
    {
        return m_world->Join(static_cast<CTrooper*>(CTrooper_Create(a_actionType, a_x, a_y, a_flags)));
    }
    // A Trooper that has entered in place and stands under its script.
    CTrooper* Standing(float a_x, int32_t a_flags)
    {
        CTrooper* trooper = Make(a_x, 400.0f, a_flags);
        Frames(2);
        EXPECT_EQ(trooper->m_state, 10);
        return trooper;
    }
    // The shot meeting the raised shield; true when the Trooper handled it.
    static bool Block(CTrooper* a_trooper, PlayerShot* a_shot)
    {
        tslContactRecord contact;
        contact.selfCode = 3;
        contact.otherCode = 0;
        a_trooper->GetBox(&contact.selfBox, TSL_BOX_SENSOR, 0);
        a_trooper->TransformRect(&contact.selfBox, 2);
        bool retire = false;
        bool stop = false;
        a_trooper->OnContact(a_shot, &contact, &retire, &stop);
        return retire && stop;
    }
    int32_t Score() const { return tslGameFlags[35]; }
};

// Raised shields stand ten ordinary shots or one full-power shot; types 1 and 2 stop the shot as
// a wall, type 3 sends it back upwards. Each blocked shot pushes the Trooper the way the shot
// then heads; the break leaves a flash and ten sparks at the shield's centre. Type 3's edge is an
// attack box while it is raised.
TEST_F(Trooper, ShieldsBreakAtTheTenthShotOrOneFullPowerShot)
{
    struct Case {
        int32_t type;
        bool full;
        int32_t shots;
        QVec2 centre; // of the shield of a Trooper at (300, 400) facing left
    };
    for (const Case c : {Case{1, false, 10, {265.0f, 285.0f}}, Case{2, false, 10, {245.0f, 330.0f}},
                         Case{3, false, 10, {240.0f, 310.0f}}, Case{1, true, 1, {265.0f, 285.0f}},
                         Case{3, true, 1, {240.0f, 310.0f}}}) {
        SCOPED_TRACE(c.type * 10 + (c.full ? 1 : 0));
        CTrooper* trooper = Standing(300.0f, c.type | 0x100);
        ASSERT_EQ(trooper->m_shieldMode, 2);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_ATTACK, 1), c.type == 3 ? 1 : 0);
        const auto at_centre = [&] {
            int32_t n = 0;
            for (CHitEffect* flash : Queued<CHitEffect>())
                n += flash->m_pos.x == c.centre.x && flash->m_pos.y == c.centre.y ? 1 : 0;
            return n;
        };
        int32_t blocked = 0;
        while (trooper->m_shieldMode == 2 && blocked < 20) {
            EXPECT_EQ(at_centre(), 0);
            auto* shot = new PlayerShot(c.full);
            shot->m_pos = {c.centre.x - 30.0f, c.centre.y};
            shot->m_facing = 1;
            EXPECT_TRUE(Block(trooper, shot));
            ++blocked;
            EXPECT_EQ(shot->walls, c.type == 3 ? 0 : 1);
            if (c.type == 3) {
                EXPECT_LT(shot->m_vel.y, 0.0f);
                EXPECT_LT(shot->m_vel.x, 0.0f);
            }
            EXPECT_EQ(trooper->m_state, 17);
            EXPECT_TRUE(trooper->IsKnockedBack());
            // Pushed the shot's way; a reflected shot has turned back first.
            EXPECT_FLOAT_EQ(trooper->m_knockX.m_current, c.type == 3 ? -4.0f : 4.0f);
            shot->release();
        }
        EXPECT_EQ(blocked, c.shots);
        EXPECT_EQ(trooper->m_shieldMode, 0);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_SENSOR, 0), 0);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_ATTACK, 1), 0);
        EXPECT_EQ(at_centre(), 1);
        EXPECT_EQ(Queued<CSpark>().size(), 10u);
        trooper->Kill();
        Frames(1);
    }
}

// Of colour 0, once it has entered and while it is in view, it throws a Chalazi from its point 0
// when its frame counter is 20, 180, 200, 360, 380 ...: thrown (flags 0x40) up and forward,
// -30 degrees facing left and -150 degrees facing right. A Trooper of the other colour throws none.
TEST_F(Trooper, ThrowsTwoChalazisEvery180Frames)
{
    struct Case {
        int32_t colour;
        int32_t facing; // turned to after its entry
        float degrees;
        std::vector<int32_t> throws;
    };
    const Case cases[] = {
        {0, -1, -30.0f, {20, 180, 200, 360, 380}},
        {0, 1, -150.0f, {20, 180, 200, 360, 380}},
        {0x100000, -1, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour + c.facing);
        CTrooper* trooper = Make(300.0f, 400.0f, c.colour);
        // By id: a new Chalazi can be given the address of one killed before.
        std::set<int32_t> seen;
        std::vector<int32_t> throws;
        for (int32_t frame = 0; frame < 400; ++frame) {
            Frames(1);
            if (frame == 3) {
                ASSERT_EQ(trooper->m_state, 10);
                trooper->SetDirection(c.facing);
            }
            for (CChalazi* chalazi : All<CChalazi>()) {
                if (!seen.insert(chalazi->m_id).second)
                    continue;
                throws.push_back(trooper->m_frameCounter);
                EXPECT_FLOAT_EQ(chalazi->m_pos.x, 300.0f);
                EXPECT_FLOAT_EQ(chalazi->m_pos.y, 320.0f);
                EXPECT_EQ(chalazi->m_createFlags, 0x40);
                EXPECT_FLOAT_EQ(chalazi->m_heading, c.degrees * 3.14159f / 180.0f);
                chalazi->Kill();
            }
        }
        EXPECT_EQ(throws, c.throws);
        trooper->Kill();
        Frames(1);
    }
}

// The throw needs its point 0 within the view widened by 30 pixels: a Trooper 29 pixels left of
// the view throws, one 31 pixels left does not.
TEST_F(Trooper, ThrowsOnlyWithin30PixelsOfTheView)
{
    struct Case {
        float x;
        bool throws;
    };
    for (const Case c : {Case{-29.0f, true}, Case{-31.0f, false}, Case{10.0f, true}}) {
        SCOPED_TRACE(c.x);
        CTrooper* trooper = Make(c.x, 400.0f, 0);
        int32_t thrown = 0;
        for (int32_t frame = 0; frame < 30; ++frame) {
            Frames(1);
            for (CChalazi* chalazi : All<CChalazi>()) {
                ++thrown;
                chalazi->Kill();
            }
        }
        EXPECT_EQ(trooper->m_state, 10);
        EXPECT_EQ(thrown > 0, c.throws);
        trooper->Kill();
        Frames(1);
    }
}

// The shield command lowers a raised shield and raises a lowered one over 30 frames; a shield
// raised and fixed at entry ("shield_type" 2, and always type 3) ignores it.
TEST_F(Trooper, TheShieldCommandWorksUnlessTheShieldIsFixed)
{
    struct Case {
        int32_t flags;
        int32_t mode;
        int32_t after;
    };
    for (const Case c : {Case{0x101, 2, 1}, Case{0x001, 1, 2}, Case{0x202, 2, 2}, Case{0x203, 2, 2}}) {
        SCOPED_TRACE(c.flags);
        CTrooper* trooper = Standing(300.0f, c.flags);
        EXPECT_EQ(trooper->m_shieldMode, c.mode);
        trooper->SetAction(kShieldCommand);
        Frames(1);
        EXPECT_EQ(trooper->m_shieldMode, c.after);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_SENSOR, 0), c.after == 2 ? 1 : 0);
        if (c.after != c.mode) {
            EXPECT_EQ(trooper->m_state, 22);
            Frames(29);
            EXPECT_EQ(trooper->m_state, 22);
            Frames(2);
            EXPECT_EQ(trooper->m_shieldTween.m_current, c.after == 2 ? 1.0f : 0.0f);
        }
        EXPECT_EQ(trooper->m_state, 10);
        trooper->Kill();
        Frames(1);
    }
}

// During the growing, stretching and ambush entries the Trooper has no damage box; a waiting
// Trooper is not damaged at all.
TEST_F(Trooper, NoDamageBoxBeforeTheEntryEnds)
{
    struct Case {
        int32_t enter;
        int32_t frames; // until it stands
    };
    m_player->m_pos.x = 250.0f;
    for (const Case c : {Case{0x4000, 61}, Case{0x5000, 61}, Case{0x6000, 31}}) {
        SCOPED_TRACE(c.enter);
        CTrooper* trooper = Make(300.0f, 400.0f, c.enter);
        Frames(1);
        int32_t frames = 1;
        while (trooper->m_state < 9 && frames < 100) {
            EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 0);
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(trooper->GetBox(nullptr, TSL_BOX_DAMAGE, 0), 1);
        trooper->Kill();
        Frames(1);
    }
    m_player->m_pos.x = 100.0f;
    CTrooper* waiting = Make(400.0f, 400.0f, 0x6000);
    Frames(2);
    tslHitRecord hit;
    hit.damage = 5;
    EXPECT_FALSE(waiting->OnDamaged(&hit));
    EXPECT_EQ(waiting->m_life, 30);
}

// The ambush Trooper is put on the ground below it and waits at half opacity until the player
// comes within 220 pixels, then fades in over 30 frames.
TEST_F(Trooper, TheAmbushWakesWithin220Pixels)
{
    CTrooper* trooper = Make(400.0f, 250.0f, 0x6000);
    EXPECT_FLOAT_EQ(trooper->m_pos.y, 400.0f);
    struct Case {
        float playerX;
        int32_t state;
    };
    for (const Case c : {Case{100.0f, 1}, Case{180.0f, 1}, Case{181.0f, 8}}) {
        m_player->m_pos.x = c.playerX;
        Frames(2);
        EXPECT_EQ(trooper->m_state, c.state);
    }
    EXPECT_LT(trooper->m_alphaTween.m_current, 255);
    Frames(30);
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_EQ(trooper->m_alphaTween.m_current, 255);
}

// Walking into the wall while facing it turns the Trooper about: the facing flips when the
// once-played turn ends, and it stands again.
TEST_F(Trooper, WalkingIntoAWallTurnsItAbout)
{
    CTrooper* trooper = Standing(520.0f, 0);
    trooper->SetDirection(1);
    trooper->SetAction(ACT_RUN);
    int32_t frames = 0;
    while (trooper->m_ani->m_page_index != 3 && frames < 120) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(trooper->m_ani->m_page_index, 3);
    EXPECT_LE(trooper->m_pos.x, 568.0f);
    frames = 0;
    while (trooper->m_facing == 1 && frames < 20) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 4); // the four frames of the turn
    EXPECT_EQ(trooper->m_facing, -1);
    Frames(1);
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_EQ(trooper->m_vel.x, 0.0f);
}

// Off the ground it falls along a cosine-eased curve to the ground below (slow at first), and
// lands with a ring of dust.
TEST_F(Trooper, FallsAlongAnEasedCurveAndLandsWithDust)
{
    CTrooper* trooper = Make(300.0f, 300.0f, 0);
    Frames(3);
    ASSERT_EQ(trooper->m_state, 24);
    std::vector<float> ys{trooper->m_pos.y};
    while (trooper->m_state == 24 && ys.size() < 100) {
        Frames(1);
        ys.push_back(trooper->m_pos.y);
    }
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_FLOAT_EQ(trooper->m_pos.y, 400.0f);
    EXPECT_EQ(All<CRingDustEffect>().size(), 1u);
    // The tween runs 33 frames: a quarter of the way the eased curve has covered 14 %.
    ASSERT_GT(ys.size(), 20u);
    EXPECT_NEAR(ys[7], qtween_smooth_f(8, 33, 300.0f, 400.0f), 0.5f);
    EXPECT_NEAR(ys[15], qtween_smooth_f(16, 33, 300.0f, 400.0f), 0.5f);
    EXPECT_LT(ys[7], 320.0f);
}

// A hit below the life takes it off and pushes the Trooper back; a hit of the remaining life
// defeats it, crediting its score by colour, and its burst drifts with 0.3 times the hit's vector
// (a fifth of it, as every burst).
TEST_F(Trooper, DefeatScoresByColourAndDriftsItsBurst)
{
    for (const int32_t colour : {0, 0x100000}) {
        SCOPED_TRACE(colour);
        CTrooper* trooper = Standing(300.0f, colour);
        tslHitRecord hit;
        hit.damage = 10;
        hit.vector = {10.0f, -5.0f};
        hit.hitPoint = {300.0f, 320.0f};
        EXPECT_TRUE(trooper->OnDamaged(&hit));
        EXPECT_EQ(trooper->m_life, 20);
        EXPECT_EQ(trooper->m_state, 17);
        EXPECT_EQ(trooper->m_hitReaction.blink, 20);
        const int32_t before = Score();
        hit.damage = 20;
        EXPECT_TRUE(trooper->OnDamaged(&hit));
        EXPECT_EQ(trooper->m_life, 0);
        EXPECT_EQ(trooper->m_state, 25);
        EXPECT_TRUE(trooper->m_flags & TSL_CHARA_KILLED);
        EXPECT_EQ(Score() - before, colour == 0 ? 400 : 200);
        const std::vector<tslCDeadEffect*> bursts = Queued<tslCDeadEffect>();
        ASSERT_EQ(bursts.size(), 1u);
        EXPECT_FLOAT_EQ(bursts[0]->m_vel.x, 10.0f * 0.3f * 0.2f);
        EXPECT_FLOAT_EQ(bursts[0]->m_pos.y, 320.0f);
        Frames(1);
    }
}

// The stage script's object 26 is a Trooper of action type 0 without a shield that enters in
// place facing left, with the group and kind the script gives.
TEST_F(Trooper, TheStageScriptsObject26)
{
    m_player->m_pos.x = 500.0f; // faced until it enters
    lua_State* ls = luaL_newstate();
    tslStage_RegisterLua(ls);
    ASSERT_EQ(luaL_dostring(ls, "l_newobj(26, 300, 400, -1, 7)"), 0);
    lua_close(ls);
    const std::vector<CTrooper*> made = Queued<CTrooper>();
    ASSERT_EQ(made.size(), 1u);
    CTrooper* trooper = made[0];
    EXPECT_EQ(trooper->GetParam(5), 0.0f);
    EXPECT_EQ(trooper->m_creationFlags, 0);
    EXPECT_EQ(trooper->m_kind, 7);
    EXPECT_EQ(trooper->m_collGroup, 2);
    EXPECT_EQ(trooper->m_facing, 1);
    Frames(3);
    EXPECT_EQ(trooper->m_facing, -1);
    EXPECT_EQ(trooper->m_state, 10);
    EXPECT_EQ(trooper->m_shieldMode, 0);
}

// The generator waits for its trigger (here the player within 60 pixels), then releases its
// Troopers interval + 2 frames apart without the trigger bits, with its kind, group, layer and
// life, and removes itself.
TEST_F(Trooper, TheGeneratorReleasesItsTroopersOnItsTrigger)
{
    tslCChara* generator = m_world->Join(CTrooperGenerator_Create(4, 300.0f, 400.0f, 0x10102, 2, 3));
    generator->m_kind = 9;
    generator->m_drawLayer = 12;
    generator->SetParam(4, 50.0f);
    generator->SetParam(3, 50.0f);
    Frames(5);
    EXPECT_TRUE(All<CTrooper>().empty());
    m_player->m_pos.x = 240.0f; // 60 pixels away: not yet
    Frames(3);
    EXPECT_TRUE(All<CTrooper>().empty());
    m_player->m_pos.x = 241.0f;
    std::vector<int32_t> releases;
    for (int32_t frame = 0; frame < 12; ++frame) {
        const size_t before = All<CTrooper>().size();
        Frames(1);
        if (All<CTrooper>().size() > before)
            releases.push_back(frame);
    }
    EXPECT_EQ(releases, (std::vector<int32_t>{1, 6}));
    EXPECT_FALSE(Active(generator));
    for (CTrooper* trooper : All<CTrooper>()) {
        EXPECT_EQ(trooper->m_creationFlags, 0x102);
        EXPECT_EQ(trooper->GetParam(5), 4.0f);
        EXPECT_EQ(trooper->m_kind, 9);
        EXPECT_EQ(trooper->m_drawLayer, 12);
        EXPECT_EQ(trooper->m_life, 50);
        EXPECT_EQ(trooper->m_maxLife, 50);
    }
}

#ifdef TSL_GOLDEN_DIR

// The three shields raised in front of their Troopers (the first facing right, the others left),
// each pulsing copy over its steady copy; the third, half raised, slid out and spun about its bar.
TEST_F(Trooper, TheThreeShieldsDrawn)
{
    const float xs[] = {160.0f, 320.0f, 480.0f};
    for (int32_t type = 1; type <= 3; ++type) {
        CTrooper* trooper = Standing(xs[type - 1], type | 0x100);
        trooper->SetDirection(type == 1 ? 1 : -1);
    }
    Frames(5);
    std::vector<CTrooper*> troopers = All<CTrooper>();
    ASSERT_EQ(troopers.size(), 3u);
    troopers[2]->m_shieldTween.m_current = 0.5f;
    fill(0xFF203040);
    tslDraw_SetScreenTransform();
    qvideo_open_scene(g_qvideo);
    tslStage_DrawLayers(14, 14);
    qvideo_close_scene(g_qvideo);
    gfx_test::expect_golden(target(), "enemy_trooper_shields.png");
}

#endif

} // namespace
