/*
 * Builds preset enemies from generated Lua texts and checks how they load, move, draw and die.
 * File() makes a text from the default keys with some replaced or left out, Preset() writes it,
 * constructs the enemy and joins it to the world, and Enter() steps frames until the enemy is
 * active; tests of running behaviour call them in that order. The texts are rewritten under the
 * same file name from case to case, so the data cache has to be cleared on each write. The
 * generator tests copy the stage generator before a step and replay its draws on the copy, which
 * ties them to the order of those draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/ani.h"
#include "engine/gfx/draw.h"
#include "engine/script/lua_test_support.h"
#include "game/core/data.h"
#include "game/enemy/enemy_motion.h"
#include "game/enemy/enemy_part.h"
#include "game/enemy/enemy_test_support.h"
#include "game/enemy/orbit.h"
#include "game/enemy/preset_enemy.h"
#include "game/hud/effects.h"
#include "game/stage/map_objects.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/img1_writer.h"

namespace {

using namespace enemy_test;

// The keys of a preset enemy's file besides the base enemy's, as the fixture writes them.
const std::vector<std::pair<std::string, std::string>> kPresetKeys = {
    {"area_size", "{0, 0}"},
    {"edge_file", "\"body.edg\""},
    {"edge_page", "1"},
    {"edge_animation", "true"},
    {"center", "{0, 0}"},
    {"always_ani", "false"},
    {"motion_type", "9"},
    {"motion_args", "{\"0\", \"3\"}"},
    {"autodel", "true"},
    {"mapclip", "false"},
    {"orbit_type", "6"},
    {"orbit_count", "0"},
    {"orbit_materialize", "true"},
    {"dead_effect_type", "0"},
    {"is_floating", "false"},
    {"atk_rect", "{-8, -16, 8, 0}"},
    {"dmg_rect", "{-12, -24, 12, 0}"},
    {"hit_rect", "{0, 0, 0, 0}"},
};

// Holds the test animation and the helpers that turn key lists into running enemies. The default
// keys switch off what would disturb other tests: no area, no satellites, an empty body rectangle
// and no floating. The default motion is linear at angle 0 and speed 3, so a test that needs the
// enemy to stand still has to replace it.
class PresetEnemy : public EnemyTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because it sets up the world and data that the writes below
        // and the helpers work on.
        EnemyTest::SetUp();
        // Three pages of one frame each, red, green and blue; and an animation that does not load.
        datakit::AniDoc doc;
        // The animation faces left, the same way Preset() makes its enemies face, so by default
        // they draw unmirrored.
        doc.facing = -1;
        for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
            datakit::AniPage page;
            // One solid 4 x 4 layer in a colour of its own per page, so a drawn pixel shows which
            // page was used; at 2x it covers 8 x 8 pixels.
            page.layers.push_back({-1, "body", datakit::img1_solid(4, 4, rgb)});
            doc.pages.push_back(page);
        }
        // The enemy files name "body.edg" and "broken.edg" while the data is stored with the
        // ending ".ani"; the loader has to bring the two together.
        write({{"body.ani", datakit::ani_file(doc), false}, text("broken.ani", "not an animation")});
    }

    // The fixture's file with some values replaced (or added) and some keys left out.
    static std::string File(const std::vector<std::pair<std::string, std::string>>& a_values = {},
                            const std::vector<std::string>& a_without = {})
    {
        // Works on a copy, so one test's replacements do not reach the next.
        std::vector<std::pair<std::string, std::string>> keys = kPresetKeys;
        for (const auto& [key, value] : a_values) {
            auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
            // A key that the defaults lack is added at the end. The added line follows the base
            // enemy's text, so it also overrides a key set there, as the later assignment wins in
            // Lua.
            if (it == keys.end())
                keys.emplace_back(key, value);
            else
                it->second = value;
        }
        std::string text = enemy_lua();
        for (const auto& [key, value] : keys)
            if (std::find(a_without.begin(), a_without.end(), key) == a_without.end())
                text += key + " = " + value + "\n";
        return text;
    }
    // Writes the text as the enemy file a_name.
    void WriteFile(const std::string& a_name, const std::string& a_text)
    {
        // Scripts are named with ".lua" but stored as ".luabin": "enemy_p.lua" is written as
        // "enemy_p.luabin".
        write({text(a_name + "bin", a_text)});
        // Without this, a second text under the same name could be answered from the cache with
        // the first one.
        tslData_ClearLuabinCache();
    }
    // A preset enemy of the text, started at once and joined to the world.
    tslCPresetEnemy* Preset(const std::string& a_text, float a_x = 300.0f, float a_y = 300.0f, int32_t a_mapMotion = -2)
    {
        WriteFile("enemy_p.lua", a_text);
        // Facing left, no enter motion and started at once. A map motion of -2 leaves the choice
        // of motion to the file.
        return m_world->Join(new tslCPresetEnemy("enemy_p.lua", a_x, a_y, -1, 0, a_mapMotion, true));
    }
    // The frames until the enemy is active.
    void Enter(tslCEnemy* a_enemy)
    {
        // Bounded at five frames, so an enemy that never becomes active fails the check below
        // instead of hanging the test.
        for (int i = 0; i < 5 && a_enemy->m_state != TSL_ENEMY_ACTIVE; ++i)
            Frames(1);
        // A failed ASSERT returns from this helper only; the calling test runs on with the failure
        // recorded.
        ASSERT_EQ(a_enemy->m_state, TSL_ENEMY_ACTIVE);
    }
    // Counts the joined characters that are a T or derive from it. Killed ones are left out by
    // their flag because they can still be listed until a later frame removes them.
    template <class T>
    int32_t CountActive()
    {
        int32_t n = 0;
        for (tslCChara* c : m_world->m_manager.m_active)
            n += dynamic_cast<T*>(c) && !(c->m_flags & TSL_CHARA_KILLED) ? 1 : 0;
        return n;
    }
};

// A vector can be compared and printed by the test macros as it stands, which gives readable
// failures for rectangles.
std::vector<int32_t> rect(const QRect& a_rect)
{
    return {a_rect.left, a_rect.top, a_rect.right, a_rect.bottom};
}

// A motion that counts its steps.
class CountingMotion : public tslIEnemyMotion {
public:
    // The counter belongs to the test and is only borrowed here, so the motion has to be gone
    // before the counter goes out of scope.
    explicit CountingMotion(int32_t* a_moves) : m_moves(a_moves) {}
    bool Move(tslCEnemy*) override
    {
        ++*m_moves;
        return true;
    }

private:
    int32_t* m_moves;
};

TEST_F(PresetEnemy, ReadsItsFile)
{
    tslCPresetEnemy* e = Preset(File({{"dead_effect_type", "2"}, {"is_floating", "true"}, {"hit_rect", "{-4, -8, 4, 0}"}}));
    EXPECT_EQ(e->m_params->name(), "enemy_p.lua");
    // Comparing the masked value with the mask requires both bits; a plain test for non-zero would
    // pass with one of them.
    EXPECT_EQ(e->m_flags & 0x408000u, 0x408000u);
    // The area of {0, 0} must not limit the enemy while "is_floating" sets its own flag, so both
    // are checked in one comparison.
    EXPECT_EQ(e->m_flags & (TSL_ENEMY_AREA_LIMITED | TSL_ENEMY_FLOATING), TSL_ENEMY_FLOATING);
    EXPECT_EQ(e->m_flags & (TSL_CHARA_LANDS | TSL_CHARA_TERRAIN), TSL_CHARA_LANDS | TSL_CHARA_TERRAIN);
    // No frame has run yet, so this is still the "edge_page" of the file.
    EXPECT_EQ(e->m_ani->m_page, 1);
    EXPECT_EQ(e->m_alwaysAnimate, 0);
    EXPECT_EQ(e->m_autoDelete, 1);
    EXPECT_EQ(e->m_mapClip, 0);
    EXPECT_EQ(e->m_deadEffectType, 2);
    EXPECT_EQ(rect(e->m_attackRect), (std::vector<int32_t>{-8, -16, 8, 0}));
    EXPECT_EQ(rect(e->m_damageRect), (std::vector<int32_t>{-12, -24, 12, 0}));
    EXPECT_EQ(rect(e->m_bodyRect), (std::vector<int32_t>{-4, -8, 4, 0}));
    // An empty body rectangle leaves the terrain alone.
    EXPECT_EQ(Preset(File())->m_flags & (TSL_CHARA_LANDS | TSL_CHARA_TERRAIN), 0u);
}

TEST_F(PresetEnemy, MissingKeysAreReportedWithTheirCodesAndReadZero)
{
    // Each case leaves out one key and expects a number of reports; where a text is given, only
    // the last report is compared with it.
    const struct {
        const char* key;
        const char* report; // the last one, or none
        int32_t reports;
    } cases[] = {
        {"area_size", "qis16: [enemy_p.lua] 'area_size'\n", 2},
        {"edge_page", "qis10: [enemy_p.lua] 'edge_page'\n", 1},
        {"edge_animation", "qis09: [enemy_p.lua] 'edge_animation'\n", 1},
        {"center", "qis16: [enemy_p.lua] 'center'\n", 2},
        {"motion_type", "qis10: [enemy_p.lua] 'motion_type'\n", 1},
        // Not a table, then the linear motion's two empty texts.
        {"motion_args", nullptr, 3},
        {"orbit_type", "qis10: [enemy_p.lua] 'orbit_type'\n", 1},
        {"orbit_count", "qis10: [enemy_p.lua] 'orbit_count'\n", 1},
        {"dead_effect_type", "qis10: [enemy_p.lua] 'dead_effect_type'\n", 1},
        {"is_floating", "qis09: [enemy_p.lua] 'is_floating'\n", 1},
        {"atk_rect", "qis17: [enemy_p.lua] 'atk_rect'\n", 2},
        {"dmg_rect", "qis17: [enemy_p.lua] 'dmg_rect'\n", 2},
        {"hit_rect", "qis17: [enemy_p.lua] 'hit_rect'\n", 2},
        {"always_ani", nullptr, 0},
        {"autodel", nullptr, 0},
        {"mapclip", nullptr, 0},
        {"orbit_materialize", nullptr, 0},
    };
    for (const auto& c : cases) {
        // The key under test is dropped after these replacements, so the case for "edge_page" has
        // no such line at all, not the "0" given here.
        const std::string text = File({{"edge_page", "0"}, {"orbit_type", "1"}, {"dead_effect_type", "2"},
                                       {"is_floating", "true"}, {"hit_rect", "{-4, -8, 4, 0}"}},
                                      {c.key});
        // Starts watching just before the load, so the count covers this one enemy.
        ReportWatch reports;
        tslCPresetEnemy* e = Preset(text);
        EXPECT_EQ(reports.count(), c.reports) << c.key;
        if (c.report) {
            EXPECT_EQ(reports.last(), c.report);
        }
        e->Kill();
    }
    // Every reported key read as 0, and the quiet ones as their defaults.
    const std::vector<std::string> all = {"edge_page", "edge_animation", "motion_type", "orbit_type", "orbit_count",
                                          "dead_effect_type", "is_floating", "hit_rect", "always_ani", "autodel",
                                          "mapclip", "orbit_materialize"};
    // The values given for "edge_page" and "hit_rect" are dropped again because both keys are in
    // the list. Page 0 below therefore comes from the missing key.
    tslCPresetEnemy* e = Preset(File({{"edge_page", "2"}, {"hit_rect", "{-4, -8, 4, 0}"}}, all));
    EXPECT_EQ(e->m_ani->m_page, 0);
    EXPECT_EQ(e->m_edgeAnimation, 0);
    EXPECT_NE(dynamic_cast<tslCFloatingEnemyMotion*>(e->m_motion.get()), nullptr); // motion type 0
    EXPECT_EQ(e->m_deadEffectType, 0);
    EXPECT_EQ(e->m_flags & (uint32_t{TSL_ENEMY_FLOATING} | TSL_CHARA_LANDS), 0u);
    // The quiet keys default to the opposite of what the default texts say: "always_ani" false
    // against 1, "autodel" true against 0 and "mapclip" false against 1. A value left over from a
    // cached file would show here.
    EXPECT_EQ(e->m_alwaysAnimate, 1);
    EXPECT_EQ(e->m_autoDelete, 0);
    EXPECT_EQ(e->m_mapClip, 1);
    EXPECT_EQ(e->m_orbits, nullptr);
}

TEST_F(PresetEnemy, TheAreaHoldsTheBaseAroundTheSpawnPoint)
{
    // Any width or height limits it, however small.
    for (const char* size : {"{1, 0}", "{0, 1}"}) {
        tslCPresetEnemy* thin = Preset(File({{"area_size", size}}), 1000.0f, 300.0f);
        EXPECT_NE(thin->m_flags & TSL_ENEMY_AREA_LIMITED, 0u) << size;
        thin->Kill();
    }
    tslCPresetEnemy* e = Preset(File({{"area_size", "{200, 100}"}}), 1000.0f, 300.0f);
    EXPECT_NE(e->m_flags & TSL_ENEMY_AREA_LIMITED, 0u);
    // The size is spread evenly around the spawn point: 1000 - 200 / 2 = 900 to 1100 across, and
    // 300 - 100 / 2 = 250 to 350 down.
    EXPECT_EQ(rect(e->m_areaRect), (std::vector<int32_t>{900, 250, 1100, 350}));
    Enter(e);
    // The first two pushes would carry the base far past opposite corners, up right and then down
    // left; the third is a milder one from wherever the second left it.
    for (const QVec2& push : {QVec2{400.0f, -300.0f}, QVec2{-900.0f, 500.0f}, QVec2{60.0f, 30.0f}}) {
        e->m_knockback = push;
        for (int i = 0; i < 20; ++i) {
            // Checked after each single frame, so a base that leaves the area and is brought back
            // later is caught too.
            Frames(1);
            EXPECT_GE(e->m_base.x, 900.0f);
            EXPECT_LE(e->m_base.x, 1100.0f);
            EXPECT_GE(e->m_base.y, 250.0f);
            EXPECT_LE(e->m_base.y, 350.0f);
        }
    }
}

TEST_F(PresetEnemy, TheFirstPageAndTheAnimationSwitch)
{
    const struct {
        const char* page;
        const char* animates;
        std::vector<int32_t> pages; // on entering, then over two more frames
    } cases[] = {
        {"1", "true", {1, 2, 0}},
        {"3", "true", {0, 1, 2}}, // beyond the last page: page 0
        {"-1", "true", {0, 1, 2}},
        {"2", "false", {2, 2, 2}}, // a still page whatever the state
    };
    for (const auto& c : cases) {
        tslCPresetEnemy* e = Preset(File({{"edge_page", c.page}, {"edge_animation", c.animates}, {"always_ani", "true"}}));
        // Taken before any frame has run, so the first entry is the starting page itself.
        std::vector<int32_t> pages{e->m_ani->m_page};
        Frames(1);
        pages.push_back(e->m_ani->m_page);
        Frames(1);
        pages.push_back(e->m_ani->m_page);
        EXPECT_EQ(pages, c.pages) << c.page << " " << c.animates;
        e->Kill();
    }
    // Knocked back (state 6) with the animation switched off, the page still does not change.
    tslCPresetEnemy* e = Preset(File({{"edge_animation", "false"}, {"always_ani", "true"}}));
    Enter(e);
    tslHitRecord hit;
    hit.damage = 1;
    hit.direction = {1.0f, 0.0f};
    // Goes through the normal damage path, since setting the state by hand would skip whatever
    // that path does to the animation.
    e->OnDamaged(&hit);
    Frames(3);
    EXPECT_EQ(e->m_ani->m_page, 1);
}

// A preset enemy whose animation did not load neither animates nor draws.
TEST_F(PresetEnemy, AnAnimationThatFailedToLoadIsNeitherSteppedNorDrawn)
{
    tslCPresetEnemy* e = Preset(File({{"edge_file", "\"broken.edg\""}, {"center", "{3, 5}"}}));
    EXPECT_EQ(e->m_edge, nullptr);
    Enter(e);
    Frames(3);
    // The file still says "edge_animation" true, so it is the failed load that stops the
    // animation.
    EXPECT_FALSE(e->ShouldAnimate());
    qvideo_open_scene(g_qvideo);
    // Opaque black lets any pixel that Draw touches with colour show up in the check below.
    fill(0xFF000000);
    e->Draw();
    qvideo_close_scene(g_qvideo);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixel(x, y), 0xFF000000u) << x << "," << y;
}

TEST_F(PresetEnemy, DrawsItsCurrentPageAtTwiceItsSizeMirroredByFacing)
{
    // The animation faces left: an enemy facing right draws it mirrored about its origin.
    const struct {
        int32_t facing;
        int32_t left; // the 8 x 8 red square starts here
    } cases[] = {{-1, 20}, {1, 12}};
    // The origin is moved to 20, 10. Unmirrored, the 8 x 8 square covers columns 20 to 27;
    // mirrored about the origin it covers 12 to 19. The rows are 10 to 17 in both cases.
    for (const auto& c : cases) {
        tslCPresetEnemy* e = Preset(File({{"edge_page", "0"}}), 300.0f, 300.0f);
        e->SetDirection(c.facing);
        qvideo_open_scene(g_qvideo);
        fill(0xFF000000);
        // Saves the world matrix so the translation ends with this case; the pop after Draw has to
        // match it, or the next case would start shifted.
        g_world_stack->push();
        qvideo_translate(20.0f, 10.0f, 0.0f);
        e->Draw();
        qvideo_pop_world();
        qvideo_close_scene(g_qvideo);
        // Two opposite corners inside the square and one pixel beyond each side pin down both its
        // place and its width. For facing 1 these are columns 12 and 19 in red, 11 and 20 in
        // black.
        EXPECT_EQ(pixel(c.left, 10), 0xFFFF0000u) << c.facing;
        EXPECT_EQ(pixel(c.left + 7, 17), 0xFFFF0000u) << c.facing;
        EXPECT_EQ(pixel(c.left - 1, 10), 0xFF000000u) << c.facing;
        EXPECT_EQ(pixel(c.left + 8, 17), 0xFF000000u) << c.facing;
        e->Kill();
    }
}

TEST_F(PresetEnemy, TheMapMotionOrTheFilesMotion)
{
    const struct {
        int32_t mapMotion;
        bool (*made)(tslIEnemyMotion*);
    } cases[] = {
        {-1, [](tslIEnemyMotion* m) { return m == nullptr; }},
        {-2, [](tslIEnemyMotion* m) { return dynamic_cast<tslCLinearEnemyMotion*>(m) != nullptr; }},
        {6, [](tslIEnemyMotion* m) { return dynamic_cast<tslCFallDownEnemyMotion*>(m) != nullptr; }},
    };
    for (const auto& c : cases) {
        tslCPresetEnemy* e = Preset(File(), 300.0f, 300.0f, c.mapMotion);
        EXPECT_TRUE(c.made(e->m_motion.get())) << c.mapMotion;
        e->Kill();
    }
}

// One instance per motion class gives the table below plain function pointers with a common
// signature.
template <class T>
bool made(tslIEnemyMotion* a_motion)
{
    return dynamic_cast<T*>(a_motion) != nullptr;
}

TEST_F(PresetEnemy, TheFactoryMakesTheMotionOfEachType)
{
    const struct {
        int32_t type;
        bool (*made)(tslIEnemyMotion*);
    } cases[] = {
        {0, made<tslCFloatingEnemyMotion>},       {1, made<tslCFloatingRotateEnemyMotion>},
        {2, made<tslCDynamicEnemyMotion>},        {3, made<tslCFloatingEnemyMotion2>},
        {4, made<tslCFloatingCannonEnemyMotion>}, {5, made<tslCGroundEnemyMotion>},
        {6, made<tslCFallDownEnemyMotion>},       {7, made<tslCGeneratorEnemyMotion>},
        {8, made<tslCHitAndAwayEnemyMotion>},     {9, made<tslCLinearEnemyMotion>},
    };
    // A plain test enemy is enough, as the factory needs nothing of the preset class and only
    // fills the motion field.
    TestEnemy* e = Spawn(300.0f, 300.0f);
    for (const auto& c : cases) {
        // The same two texts go to each type. For type 9 "child.lua" is no number, and the linear
        // motion must still be made.
        tslPresetEnemy_CreateMotion(c.type, e, "child.lua", "2");
        EXPECT_TRUE(c.made(e->m_motion.get())) << c.type;
    }
    // The loop ended on type 9, so the generator is made again before the static_cast, which would
    // not notice a wrong type.
    tslPresetEnemy_CreateMotion(7, e, "child.lua", "");
    EXPECT_EQ(static_cast<tslCGeneratorEnemyMotion*>(e->m_motion.get())->m_file, "child.lua");
    // Outside -1..9 the motion stays; -1 takes it away.
    tslIEnemyMotion* kept = e->m_motion.get();
    // These are the values just outside the range. -2 has a meaning for the map motion but none
    // for the factory, so it must change nothing here.
    for (int32_t type : {-2, 10})
        tslPresetEnemy_CreateMotion(type, e, "", "");
    EXPECT_EQ(e->m_motion.get(), kept);
    tslPresetEnemy_CreateMotion(-1, e, "", "");
    EXPECT_EQ(e->m_motion, nullptr);
}

TEST_F(PresetEnemy, TheLinearMotionTakesItsAngleAndSpeedFromTexts)
{
    // The velocity is the cosine and sine of the angle times the speed, with y growing downwards:
    // 90 degrees at 2.5 gives 0, 2.5. A text that is no number counts as 0, so "1e39" with speed
    // "2" moves at angle 0, giving 2, 0. 1e39 is a valid double but lies above the largest float,
    // about 3.4e38.
    const struct {
        const char* angle;
        const char* speed;
        float vx, vy;
        int32_t reports;
    } cases[] = {
        {"0", "3", 3.0f, 0.0f, 0},
        {"90", "2.5", 0.0f, 2.5f, 0},
        {"180", "fast", 0.0f, 0.0f, 1}, // not a number: reported, speed 0
        // NaN, infinities and values beyond the float range are no numbers either.
        {"nan", "1e39", 0.0f, 0.0f, 2},
        {"1e39", "2", 2.0f, 0.0f, 1},
        {"90", "-inf", 0.0f, 0.0f, 1},
    };
    TestEnemy* e = Spawn(300.0f, 300.0f);
    for (const auto& c : cases) {
        ReportWatch reports;
        tslPresetEnemy_CreateMotion(9, e, c.angle, c.speed);
        auto* linear = dynamic_cast<tslCLinearEnemyMotion*>(e->m_motion.get());
        ASSERT_NE(linear, nullptr);
        // A tolerance is needed because the cosine of 90 degrees does not come out as exactly 0 in
        // floating point.
        EXPECT_NEAR(linear->m_vx, c.vx, 1e-4f) << c.angle;
        EXPECT_NEAR(linear->m_vy, c.vy, 1e-4f) << c.angle;
        EXPECT_EQ(reports.count(), c.reports) << c.angle;
    }
}

// An enemy file whose linear motion is given texts that are no numbers: reported, and the enemy
// stays where it was put instead of moving to NaN, where its boxes could not be placed.
TEST_F(PresetEnemy, ALinearMotionOfTextsThatAreNoNumbersStandsStill)
{
    ReportWatch reports;
    tslCPresetEnemy* e = Preset(File({{"motion_args", "{\"nan\", \"1e39\"}"}, {"is_floating", "false"}}));
    EXPECT_EQ(reports.count(), 2);
    // At 100 pixels the player is within the 512 that the motion needs, so standing still is the
    // result of the zero speed and not of a motion that never ran.
    m_player->m_pos.x = 400.0f;
    Enter(e);
    Frames(5);
    EXPECT_EQ(e->m_pos.x, 300.0f);
    EXPECT_EQ(e->m_pos.y, 300.0f);
    QRect box;
    ASSERT_NE(e->GetBox(&box, TSL_BOX_DAMAGE, 0), 0);
    e->TransformRect(&box, 2);
    // The damage rectangle {-12, -24, 12, 0} placed at 300, 300: 300 - 12 = 288, 300 - 24 = 276,
    // 300 + 12 = 312 and 300 + 0 = 300.
    EXPECT_EQ(rect(box), (std::vector<int32_t>{288, 276, 312, 300}));
}

TEST_F(PresetEnemy, TheMotionRunsOnlyWithThePlayerWithin512PixelsHorizontally)
{
    // The enemy stands at 300, so 812 and -212 are exactly 512 pixels away and already too far,
    // while 811 and -211 are 511 away and run the motion on each of the three frames.
    const struct {
        float playerX;
        const char* floating;
        int32_t moves;
    } cases[] = {{812.0f, "false", 0}, {-212.0f, "false", 0}, {811.0f, "false", 3},
                 {-211.0f, "false", 3}, {900.0f, "true", 0}};
    for (const auto& c : cases) {
        // Map type -1 keeps the file's linear motion out, so the enemy does not drift while it
        // enters.
        tslCPresetEnemy* e = Preset(File({{"is_floating", c.floating}}), 300.0f, 300.0f, -1);
        m_player->m_pos.x = c.playerX;
        Enter(e);
        int32_t moves = 0;
        // Put in only once the enemy is active, so the count holds just the three frames below.
        e->m_motion = std::make_unique<CountingMotion>(&moves);
        const QVec2 pos = e->m_pos;
        Frames(3);
        EXPECT_EQ(moves, c.moves) << c.playerX;
        // A floating enemy still bobs.
        EXPECT_EQ(e->m_pos.y != pos.y, e->m_flags & TSL_ENEMY_FLOATING ? true : false) << c.playerX;
        // The motion points at the local counter, which ends with this pass, so it is deleted
        // before the enemy is left to the world.
        e->m_motion.reset();
        e->Kill();
    }
}

TEST_F(PresetEnemy, TheGeneratorKeepsNineChildrenThrownAwayFromIt)
{
    // The children get no motion of their own, so what moves them afterwards is the throw.
    WriteFile("child.lua", File({{"motion_type", "-1"}}));
    tslCPresetEnemy* gen = Preset(File({{"motion_type", "7"}, {"motion_args", "{\"child.lua\", \"\"}"}}), 200.0f, 300.0f);
    // Set on the generator after construction and different from what Preset() gives, to show that
    // a child takes over its kind.
    gen->m_kind = 12;
    auto* motion = dynamic_cast<tslCGeneratorEnemyMotion*>(gen->m_motion.get());
    ASSERT_NE(motion, nullptr);
    // The generator is a preset enemy too and is taken off the count.
    const auto children = [&] { return CountActive<tslCPresetEnemy>() - 1; };

    // The first child is thrown from the generator towards the player, spread by up to 0.4
    // radians, at 4 to 20 pixels a frame: the angle, then the speed, from the play generator
    // (after the child's own float phase).
    for (int i = 0; i < 200 && motion->m_phase != 3; ++i)
        Frames(1);
    ASSERT_EQ(motion->m_phase, 3);
    // Copied just before the frame that spawns, so the copy yields the same numbers as the spawn
    // itself.
    QRandom replay = m_stageRand;
    Frames(1);
    ASSERT_EQ(motion->m_children.size(), 1u);
    // The motion keeps ids and not pointers, so the child has to be looked up.
    auto* child = dynamic_cast<tslCPresetEnemy*>(tslChara_FindById(motion->m_children[0]));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_kind, 12);
    EXPECT_EQ(child->m_params->name(), "child.lua");
    EXPECT_EQ(child->m_motion, nullptr);
    EXPECT_EQ(child->m_base.x, gen->m_pos.x);
    EXPECT_EQ(child->m_base.y, gen->m_pos.y);
    QVec2 target;
    m_player->GetPoint(&target, 0, TSL_SPACE_WORLD);
    // tslRand_Range draws from whatever g_stageRand points at, so it is turned to the copy and
    // back again afterwards. Keep fatal checks out of this stretch: an ASSERT would return with
    // the global pointing at a dead local.
    g_stageRand = &replay;
    // This draw comes first in the spawn, and the angle and speed below follow it. Another order,
    // or an added draw in the spawn, shifts the numbers and fails the comparison.
    EXPECT_EQ(qrand_int(&replay, 100), child->m_floatPhase);
    const float angle = std::atan2(target.y - gen->m_pos.y, target.x - gen->m_pos.x) + tslRand_Range(-0.4f, 0.4f);
    const float speed = tslRand_Range(4.0f, 20.0f);
    g_stageRand = &m_stageRand;
    EXPECT_FLOAT_EQ(child->m_knockback.x, std::cos(angle) * speed);
    EXPECT_FLOAT_EQ(child->m_knockback.y, std::sin(angle) * speed);
    const QVec2 from = child->m_base;
    Frames(5);
    EXPECT_GT(std::hypot(child->m_base.x - from.x, child->m_base.y - from.y), 10.0f);

    // Nine live, and no more however long it waits.
    for (int i = 0; i < 2000 && children() < 9; ++i)
        Frames(1);
    EXPECT_EQ(children(), 9);
    // More than three of the longest waits, so a generator that ignored the limit would have
    // thrown again by now.
    Frames(400);
    EXPECT_EQ(children(), 9);
    EXPECT_EQ(motion->m_children.size(), 9u);
    // One killed makes room for one more.
    child->Kill();
    Frames(1);
    EXPECT_EQ(children(), 8);
    for (int i = 0; i < 200 && children() < 9; ++i)
        Frames(1);
    EXPECT_EQ(children(), 9);
    Frames(300);
    EXPECT_EQ(children(), 9);
}

// The wait before each child is play, a stage generator draw of 60 to 120 frames; the engine's
// generator is not touched.
TEST_F(PresetEnemy, TheGeneratorsWaitIsAStageDraw)
{
    WriteFile("child.lua", File({{"motion_type", "-1"}}));
    tslCPresetEnemy* gen = Preset(File({{"motion_type", "7"}, {"motion_args", "{\"child.lua\", \"\"}"}}), 200.0f, 300.0f);
    auto* motion = dynamic_cast<tslCGeneratorEnemyMotion*>(gen->m_motion.get());
    ASSERT_NE(motion, nullptr);
    for (int round = 0; round < 4; ++round) {
        // Puts the motion back to the phase that draws the wait, and Move is called directly so
        // that nothing else in the world draws from the stage generator in between.
        motion->m_phase = 1;
        QRandom predicted = m_stageRand;
        const int32_t globalDraws = g_qrand.m_draws;
        motion->Move(gen);
        EXPECT_EQ(motion->m_phase, 2);
        // The draw of 61 values runs from 0 to 60, so the wait is 60 at the least and 120 at the
        // most, both ends included.
        EXPECT_EQ(motion->m_timer, 60 + qrand_int(&predicted, 61));
        // Equal counts show that exactly one number was taken, as the copy made one draw too.
        EXPECT_EQ(m_stageRand.m_draws, predicted.m_draws);
        EXPECT_EQ(g_qrand.m_draws, globalDraws);
    }
}

TEST_F(PresetEnemy, TheGeneratorWaitsForThePlayerWithin150Pixels)
{
    WriteFile("child.lua", File({{"motion_type", "-1"}}));
    tslCPresetEnemy* gen = Preset(File({{"motion_type", "7"}, {"motion_args", "{\"child.lua\", \"\"}"}}), 260.0f, 300.0f);
    Frames(300);
    // The one counted is the generator itself.
    EXPECT_EQ(CountActive<tslCPresetEnemy>(), 1) << "the player is 160 pixels away";
    // 20 pixels nearer puts the player 140 away, inside the 150, and the same 300 frames now have
    // to bring a child.
    gen->m_base.x = 240.0f;
    Frames(300);
    EXPECT_GE(CountActive<tslCPresetEnemy>(), 2);
}

TEST_F(PresetEnemy, OrbitsAndTheDeathEffect)
{
    // A count of -1 must build no satellites, just like 0, and effect type 1 must not give the
    // boss death effect that type 2 does.
    const struct {
        const char* count;
        const char* deadEffect;
        bool orbits;
        int32_t deathEffects;
    } cases[] = {{"0", "0", false, 0}, {"1", "2", true, 1}, {"-1", "1", false, 0}};
    write({{"enemy01.ani", orbit_ani(), false}, text("enemypart.luabin", enemypart_lua())});
    for (const auto& c : cases) {
        tslCPresetEnemy* e = Preset(File({{"orbit_count", c.count}, {"dead_effect_type", c.deadEffect}}));
        ASSERT_EQ(e->m_orbits != nullptr, c.orbits) << c.count;
        if (c.orbits) {
            EXPECT_EQ(e->m_orbits->m_type, 6);
            EXPECT_EQ(e->m_orbits->m_materialize, 1);
        }
        Enter(e);
        e->Die();
        // Read before another frame runs, while the effect and the parts are still waiting in the
        // queue.
        EXPECT_EQ(Queued<CBossDeadEffect>().size(), static_cast<size_t>(c.deathEffects)) << c.count;
        // Each satellite is flung out as an enemy part.
        EXPECT_EQ(Queued<tslCEnemyPart>().size(), c.orbits ? 1u : 0u) << c.count;
        // Empties the queue for the next case: the third expects nothing after the second has left
        // an effect and a part.
        Frames(1);
    }
}

// A satellite count beyond what any enemy needs is reported and held to the limit, so a mistyped
// file cannot build billions of characters.
TEST_F(PresetEnemy, TheSatelliteCountIsHeldToItsLimit)
{
    // 256 itself passes without a report and 257 is the first to be held. The last value is the
    // largest a 32-bit signed count can hold.
    const struct {
        const char* count;
        size_t satellites;
        const char* report; // none when the count is within the limit
    } cases[] = {
        {"256", 256, nullptr},
        {"257", 256, "[enemy_p.lua] 'orbit_count' 257 is above the limit 256; 256 is used\n"},
        {"2000000000", 256, "[enemy_p.lua] 'orbit_count' 2000000000 is above the limit 256; 256 is used\n"},
        {"2147483647", 256, "[enemy_p.lua] 'orbit_count' 2147483647 is above the limit 256; 256 is used\n"},
    };
    write({{"enemy01.ani", orbit_ani(), false}});
    for (const auto& c : cases) {
        ReportWatch reports;
        tslCPresetEnemy* e = Preset(File({{"orbit_count", c.count}}));
        ASSERT_NE(e->m_orbits, nullptr) << c.count;
        EXPECT_EQ(e->m_orbits->m_satellites.size(), c.satellites) << c.count;
        EXPECT_EQ(reports.count(), c.report ? 1 : 0) << c.count;
        if (c.report) {
            EXPECT_EQ(reports.last(), c.report);
        }
        e->Kill();
        // Lets the world remove the killed enemy, so the large satellite sets do not pile up over
        // the cases.
        Frames(1);
    }
}

TEST_F(PresetEnemy, TheMapsEnemyNamesMakePresetEnemiesOfTheirFiles)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"ENE1", "enemy01.lua"}, {"ENE2", "enemy02.lua"}, {"ENE4", "enemy04.lua"}};
    for (const auto& c : cases) {
        WriteFile(c.file, File());
        // The enemy is not joined to the world, so the test holds it and has to release it.
        tslCChara* chara = tslEnemy_CreateByName(c.name, 320.0f, 200.0f, 1, 0, -1, 7, nullptr);
        auto* e = dynamic_cast<tslCPresetEnemy*>(chara);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->m_params->name(), c.file);
        EXPECT_EQ(e->m_kind, 7);
        EXPECT_EQ(e->m_state, TSL_ENEMY_START);
        EXPECT_EQ(e->m_facing, 1);
        // The file names a linear motion, but the map's -1 takes precedence.
        EXPECT_EQ(e->m_motion, nullptr);
        chara->release();
    }
    // The constructor's form waits when told not to start.
    WriteFile("enemy03.lua", File());
    tslCChara* idle = tslPresetEnemy_New("enemy03.lua", 0.0f, 0.0f, -1, 0, -1, 0);
    EXPECT_EQ(static_cast<tslCPresetEnemy*>(idle)->m_state, TSL_ENEMY_IDLE);
    idle->release();
    // Enter kind 2 is the one that closes in while fading, hence the move-enter motion checked
    // below.
    tslCChara* made = tslPresetEnemy_Create(0.0f, 0.0f, -1, "enemy03.lua", 2, -1);
    EXPECT_EQ(static_cast<tslCPresetEnemy*>(made)->m_state, TSL_ENEMY_START);
    EXPECT_NE(dynamic_cast<tslCMoveEnterMotion*>(static_cast<tslCPresetEnemy*>(made)->m_enterMotion.get()), nullptr);
    made->release();
}

} // namespace
