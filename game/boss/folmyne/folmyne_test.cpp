#include "game/boss/folmyne/folmyne.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/edge_player.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/render_state.h"
#include "game/boss/folmyne/folmyne_test_support.h"
#include "game/core/data.h"
#include "game/core/hit_record.h"
#include "game/core/sound.h"
#include "game/core/sound_test_support.h"
#include "game/enemy/orbit.h"
#include "game/hud/effects.h"
#include "game/stage/camera.h"

namespace {

using folmyne_test::FolmyneTest;

std::vector<int32_t> edges(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

tslHitRecord hit_of(int32_t a_damage)
{
    tslHitRecord hit;
    hit.damage = a_damage;
    hit.hitPoint = {300.0f, 250.0f};
    return hit;
}

// The satellites' and the core's shared animation: page 3, the satellite, a faint white square
// (alpha 16) of 8 x 8; page 5, the core, opaque white and large enough to cover the core's middle.
std::vector<uint8_t> faint_satellites_ani()
{
    datakit::AniDoc doc;
    doc.origin_x = doc.origin_y = 4;
    for (int32_t p = 0; p < 6; ++p) {
        const uint32_t size = p == 5 ? 256 : 8;
        datakit::AniPage page;
        page.base = 1;
        datakit::AniLayer layer;
        layer.name = "art";
        layer.image = datakit::img1_blank(size, size, 0);
        const uint8_t alpha = p == 5 ? 0xFF : (p == 3 ? 0x10 : 0);
        for (size_t i = 0; i < layer.image.rows.size(); i += 4) {
            layer.image.rows[i] = layer.image.rows[i + 1] = layer.image.rows[i + 2] = 0xFF;
            layer.image.rows[i + 3] = alpha;
        }
        page.layers.push_back(layer);
        doc.pages.push_back(page);
    }
    return datakit::ani_file(doc);
}

class Folmyne : public FolmyneTest {
protected:
    void TearDown() override
    {
        tslCameraArea() = tslCameraAreaLimits{};
        FolmyneTest::TearDown();
    }
};

TEST_F(Folmyne, IsMadeAsTheMapFactoryExpects)
{
    CFolmyne* boss = Spawn(400);
    EXPECT_EQ(boss->m_type, 0);
    EXPECT_EQ(boss->m_collGroup, 2);
    EXPECT_EQ(boss->m_drawLayer, 13);
    EXPECT_EQ(boss->m_flags & 0x88400002u, 0x88400002u);
    EXPECT_EQ(boss->m_facing, -1);
    EXPECT_EQ(boss->m_life, 1000);
    EXPECT_EQ(boss->m_maxLife, 1000);
    EXPECT_EQ(boss->GetParam(14), 10000.0f);
    EXPECT_EQ(boss->GetAlpha(), 255);
    EXPECT_EQ(boss->m_left, 0);
    EXPECT_EQ(boss->m_right, 400);
    // The player stands left of it, the way it faces: no turn is pending.
    EXPECT_EQ(boss->m_turn.m_phase, 0);
    EXPECT_EQ(boss->m_turn.m_newFacing, -1);
}

// Its life as a percentage, for any hit points the script gives.
TEST_F(Folmyne, TheLifePercentageHoldsForTheLargestLife)
{
    CFolmyne* boss = Spawn(400);
    const struct {
        int32_t life, max, percent;
    } cases[] = {{1000, 1000, 100}, {399, 1000, 39}, {INT32_MAX, INT32_MAX, 100}, {INT32_MAX / 2, INT32_MAX, 49},
                 {1, 1, 100},       {0, 1, 0}};
    for (const auto& c : cases) {
        boss->m_life = c.life;
        boss->m_maxLife = c.max;
        EXPECT_EQ(boss->LifePercent(), c.percent) << c.life << " of " << c.max;
    }
}

TEST_F(Folmyne, AMissingLifeSettingGivesALifelessBoss)
{
    write({text("settings.luabin", enemy_test::settings_lua())});
    tslData_ClearLuabinCache();
    tslSettings_Load();
    enemy_test::ReportWatch reports;
    CFolmyne* boss = Spawn();
    EXPECT_EQ(boss->m_life, 0);
    EXPECT_EQ(reports.last(), "qis10: [settings.lua] 'FolmyneHP'\n");
}

TEST_F(Folmyne, DamageDoublesWhileTheEyeBlinksAndHalvesOtherwise)
{
    // flashes: the hit's flashes (a second one for a critical hit); sounds: "@shot_attack" unless
    // the hit kills.
    const struct {
        bool blinking;
        int32_t life, hit;
        int32_t lifeAfter, state, blink;
        size_t flashes;
        const char* sounds;
    } rows[] = {
        {true, 100, 1, 98, 0, 20, 2, "@shot_attack"},
        {false, 100, 1, 99, 0, 4, 1, "@shot_attack"}, // 0.5 raised to the least damage
        {false, 100, 3, 99, 0, 4, 1, "@shot_attack"},
        {false, 100, 10, 95, 0, 4, 1, "@shot_attack"},
        {true, 100, 0, 100, 0, 20, 2, "@shot_attack"},
        {false, 5, 10, 0, 41, 4, 1, ""}, // lethal: the death
        {true, 4, 2, 0, 41, 20, 2, ""},
    };
    sound_test::SoundRecorder sounds;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.life << " " << r.hit << (r.blinking ? " blinking" : ""));
        CFolmyne* boss = Spawn();
        boss->m_life = r.life;
        if (r.blinking)
            tslFolmyneEye_LeaveLoop(&boss->m_eye);
        ASSERT_EQ(tslFolmyneEye_IsOutsideLoop(&boss->m_eye), r.blinking);
        tslHitRecord hit = hit_of(r.hit);
        const size_t flashes = Queued<CHitEffect>().size();
        const size_t marks = Queued<tslCDamageEffect>().size();
        sounds.clear();
        EXPECT_TRUE(boss->OnDamaged(&hit));
        EXPECT_EQ(boss->m_life, r.lifeAfter);
        EXPECT_EQ(boss->m_state, r.state);
        EXPECT_EQ(boss->m_blink.blink, r.blink);
        EXPECT_EQ(Queued<CHitEffect>().size() - flashes, r.flashes);
        EXPECT_EQ(Queued<tslCDamageEffect>().size() - marks, 1u);
        EXPECT_EQ(sounds.take_names(), r.sounds);
        boss->Kill();
    }
}

// Drawn before its first step, the core's ten satellites all sit on its middle at depth 0, which
// counts as in front of it: each is drawn once, over the core's picture. They are black before
// any step; faint, ten layers of them darken the core's middle by (1 - 16 / 255)^10, where drawn
// behind the core, twice or not at all they would leave it otherwise.
TEST_F(Folmyne, BeforeTheirFirstStepTheCoresSatellitesAreDrawnOnceInFrontOfIt)
{
    write({{"enemy01.ani", faint_satellites_ani(), false}});
    CFolmyne* boss = Spawn();
    CInnerToken* core = boss->m_core.get();
    ASSERT_EQ(core->m_orbits->m_satellites.size(), 10u);
    constexpr uint32_t kBackground = 0xFF203040u;
    fill(kBackground);
    qvideo_set_screen(640, 480);
    qvideo_translate(320.0f, 240.0f, 0.0f);
    core->Draw();
    const uint32_t middle = pixel(320, 240);
    for (int32_t c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const double background = gfx_test::channel(kBackground, c);
        const double lit = background + (255.0 - background) * 0x78 / 255.0; // the core, at alpha 0x78
        EXPECT_NEAR(gfx_test::channel(middle, c), lit * std::pow(1.0 - 16.0 / 255.0, 10), 4.0) << std::hex << middle;
    }
}

TEST_F(Folmyne, AttackBoxesFollowTheWatersTheChargeAndTheBolts)
{
    CFolmyne* boss = Spawn(400);
    boss->m_state = 3;
    boss->AddWater();
    boss->AddWater();
    Frames(1);
    const int32_t oy = 100; // the floor under the boss at y 300
    QRect r;
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(boss->GetBox(&r, TSL_BOX_ATTACK, i), 1) << i;
        const int32_t reach = tslWater_GetReach(boss->m_waters[static_cast<size_t>(i / 2)].get());
        const int32_t x = i % 2 == 0 ? 130 - reach : 130 + reach;
        EXPECT_EQ(edges(r), (std::vector<int32_t>{x - 12, oy - 64, x + 12, oy})) << i;
    }
    EXPECT_EQ(boss->GetBox(&r, TSL_BOX_ATTACK, 4), 0);

    // Charging: the front only.
    boss->m_state = 26;
    ASSERT_EQ(boss->GetBox(&r, TSL_BOX_ATTACK, 0), 1);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{240, -100, 280, -20}));
    EXPECT_EQ(boss->GetBox(&r, TSL_BOX_ATTACK, 1), 0);

    // Retreating with three bolts: one box on each bolt's end, in the boss's own frame.
    boss->m_state = 31;
    boss->m_lightning.m_bolts.resize(3);
    for (int32_t i = 0; i < 3; ++i) {
        boss->m_lightning.m_bolts[static_cast<size_t>(i)].m_endX = boss->m_pos.x - 100.0f - 50.0f * i;
        boss->m_lightning.m_bolts[static_cast<size_t>(i)].m_endY = 400.0f;
    }
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(boss->GetBox(&r, TSL_BOX_ATTACK, i), 1) << i;
        const int32_t ex = 100 + 50 * i; // mirrored: the boss faces left
        EXPECT_EQ(edges(r), (std::vector<int32_t>{ex - 20, 20, ex + 20, 100})) << i;
    }
    EXPECT_EQ(boss->GetBox(&r, TSL_BOX_ATTACK, 3), 0);

    // The eye is the damage box, and the raised flipper's tip a sensor while dashing.
    ASSERT_EQ(boss->GetBox(&r, TSL_BOX_DAMAGE, 0), 1);
    EXPECT_EQ(edges(r), (std::vector<int32_t>{88, -102, 152, -38}));
    EXPECT_EQ(boss->GetBox(&r, TSL_BOX_SENSOR, 0), 0);
    boss->m_state = 24;
    EXPECT_EQ(boss->GetBox(&r, TSL_BOX_SENSOR, 0), 1);

    // Dying: nothing at all.
    boss->m_life = 0;
    for (int32_t kind : {TSL_BOX_DAMAGE, TSL_BOX_ATTACK, TSL_BOX_BODY, TSL_BOX_SENSOR})
        EXPECT_EQ(boss->GetBox(&r, kind, 0), 0) << kind;
}

// While it dashes, the shots that reach the raised flipper's tip are turned back away from it;
// out of the dash the same shot flies on.
TEST_F(Folmyne, TheRaisedFlippersTipTurnsBackShotsWhileItDashes)
{
    for (const int32_t state : {24, 3}) {
        SCOPED_TRACE(state);
        CFolmyne* boss = Spawn(400);
        boss->m_state = 24;
        QRect tip;
        ASSERT_EQ(boss->GetBox(&tip, TSL_BOX_SENSOR, 0), 1);
        boss->TransformRect(&tip, 2);
        boss->m_state = state;
        auto* shot = m_world->Join(new BoxChara(1, 0, 0));
        shot->m_type = 3;
        shot->boxes[TSL_BOX_ATTACK].push_back(QRect{-4, -4, 4, 4});
        shot->m_pos = {(tip.left + tip.right) / 2.0f, (tip.top + tip.bottom) / 2.0f};
        shot->m_vel = {8.0f, 0.0f};
        boss->Step();
        if (state == 24) {
            EXPECT_LT(shot->m_vel.x, 0.0f); // away from the boss, which it faces from the left
        } else {
            EXPECT_EQ(shot->m_vel.x, 8.0f);
        }
        shot->Kill();
        boss->Kill();
    }
}

// A ring of water spreads out from the front over its 80 frames with its two attack boxes, one
// each side of the boss's front (x 130), and is gone on its 80th frame, boxes and all.
TEST_F(Folmyne, AWaterRingSpreadsFromTheFrontAndIsGoneOnItsEightiethFrame)
{
    CFolmyne* boss = Spawn(400);
    boss->m_state = 3;
    boss->AddWater();
    std::vector<std::vector<int32_t>> got;
    for (int32_t frame = 1; frame <= 80; ++frame) {
        Frames(1);
        if (frame != 1 && frame != 40 && frame != 79 && frame != 80)
            continue;
        QRect back;
        QRect ahead;
        const bool boxes = boss->GetBox(&back, TSL_BOX_ATTACK, 0) && boss->GetBox(&ahead, TSL_BOX_ATTACK, 1);
        got.push_back({frame, static_cast<int32_t>(boss->m_waters.size()), boxes ? back.left : 0,
                       boxes ? ahead.left : 0});
    }
    // The reach is 0.7 of the ring's inner radius, 20 to 800 in a straight line.
    const std::vector<std::vector<int32_t>> want = {
        {1, 1, 130 - 20 - 12, 130 + 20 - 12},
        {40, 1, 130 - 286 - 12, 130 + 286 - 12},
        {79, 1, 130 - 553 - 12, 130 + 553 - 12},
        {80, 0, 0, 0},
    };
    EXPECT_EQ(got, want);
}

TEST_F(Folmyne, OnAttackHitDealsByWhatHit)
{
    const struct {
        int32_t state, facing;
        bool water;
        int32_t damage, attributes;
    } rows[] = {
        {26, 1, false, 20, 0x1000}, {26, -1, true, 20, 0x2000}, {31, 1, true, 8, 0},
        {3, 1, true, 20, 0x200},    {3, 1, false, 7, 0}, // nothing of its own: the record stays
    };
    // Every hit it lands flashes and plays "@shot_attack", whatever hit.
    sound_test::SoundRecorder sounds;
    for (const auto& r : rows) {
        CFolmyne* boss = Spawn();
        boss->m_state = r.state;
        boss->SetDirection(r.facing);
        if (r.water)
            boss->AddWater();
        tslHitRecord hit = hit_of(7);
        hit.attributes = 0x55;
        const size_t flashes = Queued<CHitEffect>().size();
        sounds.clear();
        boss->OnAttackHit(&hit);
        EXPECT_EQ(hit.damage, r.damage) << r.state;
        EXPECT_EQ(hit.attributes, r.attributes) << r.state;
        EXPECT_EQ(Queued<CHitEffect>().size() - flashes, 1u) << r.state;
        EXPECT_EQ(sounds.take_names(), "@shot_attack") << r.state;
        boss->Kill();
    }
}

TEST_F(Folmyne, BoundsFollowTheViewTheFightAreaOrStay)
{
    const struct {
        bool fromView;
        int32_t areaLeft, areaRight;
        float cameraX;
        int32_t left, right;
    } rows[] = {
        {false, INT32_MIN, INT32_MAX, 320.0f, 0, 400},          // neither: the start bounds
        {false, 100, 1100, 320.0f, 300, 900},                   // the area, 200 in
        {false, INT32_MIN, 1100, 320.0f, INT32_MIN + 200, 900}, // one side limited is enough
        {true, 100, 1100, 500.7f, 300, 700},                    // the view, 120 in, first
    };
    for (const auto& r : rows) {
        m_world->m_stage.SetCamera(r.cameraX, 240.0f);
        tslCameraArea() = {r.areaLeft, r.areaRight};
        CFolmyne* boss = Spawn(400);
        boss->m_state = 3;
        boss->SetParam(tslFolmyne_ParamBoundsFromView, r.fromView ? 1.0f : 0.0f);
        boss->Step();
        EXPECT_EQ(boss->m_left, r.left) << r.areaLeft << " " << r.fromView;
        EXPECT_EQ(boss->m_right, r.right) << r.areaLeft << " " << r.fromView;
        boss->Kill();
    }
}

TEST_F(Folmyne, WatersJumpToTheNewFrontAfterATurn)
{
    CFolmyne* boss = Spawn(400);
    boss->m_state = 3;
    boss->AddWater();
    boss->AddWater();
    boss->Step();
    for (const auto& water : boss->m_waters)
        EXPECT_EQ(std::vector<int32_t>({water->m_offsetX, water->m_offsetY}), std::vector<int32_t>({-130, 100}));
    boss->SetDirection(1);
    boss->SetParam(tslFolmyne_ParamY, 250.0f);
    boss->Step();
    for (const auto& water : boss->m_waters)
        EXPECT_EQ(std::vector<int32_t>({water->m_offsetX, water->m_offsetY}), std::vector<int32_t>({130, 150}));
}

TEST_F(Folmyne, SetActionAndSetParamDriveTheScriptOperations)
{
    CFolmyne* boss = Spawn(400);
    const struct {
        int32_t code, state;
    } actions[] = {{0x800032, 2}, {0x800033, 38}, {0x800031, 0}, {0x800034, 0}};
    for (const auto& a : actions) {
        boss->SetAction(a.code);
        EXPECT_EQ(boss->m_state, a.state) << a.code;
    }
    boss->SetParam(tslFolmyne_ParamX, 123.0f);
    boss->SetParam(tslFolmyne_ParamY, 45.0f);
    EXPECT_EQ(boss->m_x.m_current, 123.0f);
    EXPECT_EQ(boss->m_y.m_current, 45.0f);
    boss->SetParam(14, 77.0f);
    EXPECT_EQ(boss->GetParam(14), 77.0f);
    // The flippers turn with the facing at once.
    for (const auto& [dir, facing, angle] :
         {std::tuple{1, 1, 0.0f}, std::tuple{-1, -1, 3.14159265f}, std::tuple{0, 0, 0.0f}}) {
        boss->SetDirection(dir);
        EXPECT_EQ(boss->m_facing, facing);
        EXPECT_FLOAT_EQ(boss->m_flipAngle.m_current, angle);
    }
}

// What a hit and the defeat leave behind: a hit flash at the hit point (two on a critical hit), a
// damage effect at its integer part and "@shot_attack"; the lethal hit instead fades the effect
// groups 1 to 4 out over 10 frames while sound is on, and calls no sound.
TEST_F(Folmyne, HitsAndTheDefeatMakeTheirSoundsAndEffects)
{
    struct Case {
        const char* name;
        bool critical;
        int32_t life;
        bool soundOn;
        const char* sounds;
        size_t flashes;
        std::vector<int32_t> fadeouts;
    };
    const std::vector<int32_t> none(6, -1);
    const Case cases[] = {
        {"a hit", false, 100, true, "@shot_attack", 1, none},
        {"a critical hit", true, 100, true, "@shot_attack", 2, none},
        {"the lethal hit", false, 5, true, "", 1, {-1, 10, 10, 10, 10, -1}},
        {"the lethal critical hit", true, 4, true, "", 2, {-1, 10, 10, 10, 10, -1}},
        {"the lethal hit with the sound off", false, 5, false, "", 1, none},
    };
    sound_test::ScopedSoundManager sound;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFolmyne* boss = Spawn();
        boss->m_life = c.life;
        if (c.critical)
            tslFolmyneEye_LeaveLoop(&boss->m_eye);
        m_world->m_manager.FlushPending();
        sound.manager.m_disabled = !c.soundOn;
        sound_test::GroupSounds groups;
        sound_test::SoundRecorder played;
        tslHitRecord hit = hit_of(10);
        hit.hitPoint = {300.75f, 250.5f};
        boss->OnDamaged(&hit);
        EXPECT_EQ(played.take_names(), c.sounds);
        const std::vector<CHitEffect*> flashes = Queued<CHitEffect>();
        EXPECT_EQ(flashes.size(), c.flashes);
        for (const CHitEffect* flash : flashes) {
            EXPECT_EQ(flash->m_pos.x, 300.75f);
            EXPECT_EQ(flash->m_pos.y, 250.5f);
        }
        const std::vector<tslCDamageEffect*> damage = Queued<tslCDamageEffect>();
        ASSERT_EQ(damage.size(), 1u);
        EXPECT_EQ(damage[0]->m_pos.x, 300.0f);
        EXPECT_EQ(damage[0]->m_pos.y, 250.0f);
        EXPECT_EQ(groups.fadeouts(), c.fadeouts);
        boss->Kill();
        Frames(1);
    }
}

} // namespace
