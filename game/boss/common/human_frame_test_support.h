// What the tests of the human-shaped bosses share: a fixture data tree holding every shared
// animation as six one-tick pages of a small square (pages 1-2 and page 4 the two loop sections)
// and an "effect.lua" with the after-image keys, on a video device; a headless world over a floor
// at y 400 with a wall at x 1200, the view at (0, 0)-(640, 480); both generators seeded; a
// player double in group 1; hit records; and what a hit leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/script/lua_test_support.h"
#include "game/core/core_test_support.h"
#include "game/core/chara.h"
#include "game/core/edge_res.h"
#include "game/core/edge_res_files.h"
#include "game/core/params.h"
#include "game/core/sound_test_support.h"
#include "game/hud/effects.h"
#include "game/hud/effects_test_support.h"
#include "game/player/action_codes.h"
#include "game/player/player.h"
#include "game/stage/stage.h"
#include "game/stage/world_test_support.h"

namespace human_frame_test {

inline const std::vector<QMapLine> kFloor = {{-2000, 400, 1200, 400}, {1200, 400, 1200, -1000}};

// Six one-tick pages of an 8 x 8 square; the given pages labelled as loop frames.
inline datakit::EdgeRawDoc motion_pages(uint32_t a_rgb, const std::vector<size_t>& a_loopPages = {1, 2, 4})
{
    datakit::EdgeRawDoc doc = effects_test::square_pages({1, 1, 1, 1, 1, 1}, 8, a_rgb);
    for (size_t page : a_loopPages)
        doc.pages[page].label = QEDGE_LABEL_LOOP;
    return doc;
}

inline std::string effect_lua(int32_t a_interval)
{
    return "AFTERIMAGE_INTERVAL = " + std::to_string(a_interval)
           + "\nAFTERIMAGE_SPEED_Y = -0.5\nAFTERIMAGE_SCALING_ADD = 0.01\nAFTERIMAGE_TIME = 10\n"
             "AFTERIMAGE_COLOR = \"0x8080C0FF\"\nAFTERIMAGE_SPECULAR = 0x00202040\n";
}

// The game settings a boss's push-back reads (an attacker within 48 of the point is pushed at
// full strength), released again at the end of the scope.
struct PushBackSettings {
    PushBackSettings()
    {
        tslSettings = QLua::create(lua_test::open_text("PlayerAttackKnockbackCheckDist = 48\n", "settings.lua"),
                                   "settings.lua");
    }
    ~PushBackSettings() { tslSettings_Release(); }
    PushBackSettings(const PushBackSettings&) = delete;
    PushBackSettings& operator=(const PushBackSettings&) = delete;
};

inline tslHitRecord Hit(int32_t a_damage, float a_vx, int32_t a_attributes = 0)
{
    tslHitRecord hit;
    hit.damage = a_damage;
    hit.attributes = a_attributes;
    hit.vector = {a_vx, 0.0f};
    hit.direction = {a_vx > 0.0f ? 1.0f : -1.0f, 0.0f};
    hit.hitPoint = {300.0f, 330.0f};
    return hit;
}

// The sounds asked for since the last take, in order and joined by spaces as take_names() writes
// them, with each of the player's four damage voices written "voice" (which of them plays is a
// draw of its own).
inline std::string sounds_of(sound_test::SoundRecorder& a_sounds)
{
    std::string out;
    for (const sound_test::PlayedSound& sound : a_sounds.take()) {
        const bool voice = sound.kind == sound_test::kEffect && sound.name.rfind("@nao_damage", 0) == 0 &&
                           sound.name.size() == 12;
        out += (out.empty() ? "" : " ") + (voice ? std::string("voice") : sound_test::label(sound));
    }
    return out;
}

// What one call left behind: the sounds it called, in order and joined by spaces (the damage voice,
// drawn at random, as "voice"), and the hit flashes, damage effects and other effects (the guard
// sparks) it queued at the hit point.
struct Aftermath {
    std::string sounds;
    size_t flashes = 0;
    size_t damages = 0;
    size_t sparks = 0;
    bool operator==(const Aftermath&) const = default;
    friend std::ostream& operator<<(std::ostream& a_out, const Aftermath& a_after)
    {
        return a_out << "{\"" << a_after.sounds << "\", " << a_after.flashes << " flashes, " << a_after.damages
                     << " damages, " << a_after.sparks << " sparks}";
    }
};

// A hit on a guarding human boss and what it leaves behind.
struct HitAftermathRow {
    const char* name;
    int32_t action, life;
    tslHitRecord hit;
    uint32_t flags;
    Aftermath after;
};

// What a hit leaves behind on a human boss that guards, at a_life life with a_death the sound of
// its defeat: a taken hit the damage voice, a hit flash and a damage effect at the hit point, none
// of them when marked 0x10000; a guarded one a guard spark and the shot's vanishing flash with
// "@shot_hitmap", marked or not; a refused hit nothing.
inline std::vector<HitAftermathRow> guarding_hit_rows(int32_t a_life, const std::string& a_death,
                                                      int32_t a_quiet_guard_action)
{
    const Aftermath death{a_death, 0, 0, 0};
    return {
        {"hurt", ACT_STAND, a_life, Hit(10, -1.0f), 0, {"voice", 1, 1, 0}},
        {"hurt quietly", ACT_STAND, a_life, Hit(10, -1.0f, 0x10000), 0, {}},
        {"knocked down in the air", ACT_FRONTJUMP, a_life, Hit(10, -1.0f), 0, {"voice", 1, 1, 0}},
        {"guarded", ACT_GUARD, a_life, Hit(30, -1.0f), 0, {"@shot_hitmap", 1, 0, 1}},
        {"guarded, marked quiet", a_quiet_guard_action, a_life, Hit(30, -1.0f, 0x10000), 0, {"@shot_hitmap", 1, 0, 1}},
        {"guarded at life 1", ACT_GUARD, 1, Hit(30, -1.0f), 0, {"@shot_hitmap " + a_death, 1, 0, 1}},
        {"defeat", ACT_STAND, 10, Hit(10, -1.0f), 0, death},
        {"instant kill, quiet", ACT_STAND, a_life, Hit(1, -1.0f, 0x10001), 0, death},
        {"invincible", ACT_STAND, a_life, Hit(10, -1.0f), TSL_CHARA_INVINCIBLE, {}},
        {"unblockable bit", ACT_STAND, a_life, Hit(10, -1.0f, 0x8000), 0, {}},
    };
}

class HumanBossTest : public core_test::DataTreeVideoTest {
protected:
    // a_files: the test's own files (its character document) besides the shared animations;
    // a_loops: the loop pages of the animations that differ from pages 1-2 and 4. An animation
    // file among a_files replaces the fixture's.
    void SetUpWorld(std::vector<datakit::DataTreeFile> a_files, int32_t a_afterImageInterval = 3,
                    const std::map<int32_t, std::vector<size_t>>& a_loops = {})
    {
        for (int32_t id = 0; id < tslEdgeRes_Count; ++id) {
            const std::string name = std::string(tslEdgeRes_FileName(id)) + "ex";
            if (std::any_of(a_files.begin(), a_files.end(), [&](const auto& a_file) { return a_file.name == name; }))
                continue;
            const auto it = a_loops.find(id);
            const uint32_t rgb = 0xFF8040 + static_cast<uint32_t>(id);
            a_files.push_back(
                {std::string(tslEdgeRes_FileName(id)) + "ex",
                 datakit::edge2_file(it == a_loops.end() ? motion_pages(rgb) : motion_pages(rgb, it->second)), false});
        }
        a_files.push_back(core_test::loose("effect.luabin", effect_lua(a_afterImageInterval)));
        write(a_files);
        tslParams_LoadEffect();
        qrand_init(&m_stageRand, 57);
        qrand_init(&g_qrand, 2026);
        g_stageRand = &m_stageRand;
        m_world = std::make_unique<TestWorld>(kFloor);
        m_player = new TestChara;
        m_player->m_collGroup = 1;
        m_player->m_type = 1;
        m_player->m_pos = {100.0f, 400.0f};
        m_world->Join(m_player);
        g_player = m_player;
    }
    void TearDown() override
    {
        m_world.reset();
        g_player = nullptr;
        g_stageRand = nullptr;
        tslEdgeRes_Clear();
        core_test::DataTreeVideoTest::TearDown();
    }

    void Frames(int32_t a_count)
    {
        for (int32_t i = 0; i < a_count; ++i)
            m_world->Step();
    }
    // The boss's not-moved watcher (key 1) as a run against a wall meets it: the update that first
    // reports while the boss pushes right without its x changing, counted from a fresh watcher (0
    // when none of the first ten does). Pushing right and moving with it never reports. The boss's
    // place, speed and watcher are as before afterwards.
    static int32_t BlockedUpdatesUntilStuck(tslCChara* a_boss)
    {
        const auto it = a_boss->m_watchers.find(1);
        if (it == a_boss->m_watchers.end())
            return 0;
        CWatcher* watcher = it->second.get();
        const QVec2 pos = a_boss->m_pos;
        const QVec2 vel = a_boss->m_vel;
        a_boss->m_vel.x = 3.0f;
        watcher->Reset();
        for (int i = 0; i < 10; ++i) {
            a_boss->m_pos.x += 3.0f;
            EXPECT_EQ(watcher->Update(a_boss), 0) << "a boss that moves is not stuck";
        }
        watcher->Reset();
        int32_t first = 0;
        for (int32_t update = 1; update <= 10 && first == 0; ++update)
            if (watcher->Update(a_boss) != 0)
                first = update;
        a_boss->m_pos = pos;
        a_boss->m_vel = vel;
        watcher->Reset();
        return first;
    }
    // The screen after a_boss's Draw at (x, 300) over a plain background, with the engine's colour
    // and added colour as a draw before it left them and the engine's generator seeded alike; the
    // two colours are white and none again afterwards.
    std::vector<uint32_t> PictureAfterColour(tslCChara* a_boss, uint32_t a_color, uint32_t a_specular)
    {
        qvideo_set_screen(640, 480);
        fill(0xFF203040);
        qrand_init(&g_qrand, 7);
        g_color = a_color;
        g_specular = a_specular;
        g_world_stack->push();
        qvideo_translate(a_boss->m_pos.x, 300.0f, 0.0f);
        a_boss->Draw();
        qvideo_pop_world();
        g_color = 0xFFFFFFFFu;
        g_specular = 0;
        plat::Surface* s = target();
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < s->height(); ++y)
            pixels.insert(pixels.end(), s->row32(y), s->row32(y) + s->width());
        return pixels;
    }
    static size_t DrawnPixels(const std::vector<uint32_t>& a_picture)
    {
        return static_cast<size_t>(
            std::count_if(a_picture.begin(), a_picture.end(), [](uint32_t a_pixel) { return a_pixel != 0xFF203040u; }));
    }
    // The characters of type T waiting to join the world.
    template <class T>
    std::vector<T*> Queued() const
    {
        return m_world->Queued<T>();
    }
    // What a_call leaves behind around the point a_at.
    template <class F>
    Aftermath AftermathOf(const QVec2& a_at, F a_call)
    {
        const auto at = [&]<class T>(T*) {
            const std::vector<T*> queued = Queued<T>();
            return static_cast<size_t>(std::count_if(queued.begin(), queued.end(), [&](const T* a_effect) {
                return a_effect->m_pos.x == a_at.x && a_effect->m_pos.y == a_at.y;
            }));
        };
        const size_t flashes = at(static_cast<CHitEffect*>(nullptr));
        const size_t damages = at(static_cast<tslCDamageEffect*>(nullptr));
        const size_t sparks = at(static_cast<tslCEff2*>(nullptr));
        sound_test::SoundRecorder played;
        a_call();
        Aftermath after;
        after.sounds = sounds_of(played);
        after.flashes = at(static_cast<CHitEffect*>(nullptr)) - flashes;
        after.damages = at(static_cast<tslCDamageEffect*>(nullptr)) - damages;
        after.sparks = at(static_cast<tslCEff2*>(nullptr)) - sparks;
        return after;
    }

    QRandom m_stageRand;
    std::unique_ptr<TestWorld> m_world;
    TestChara* m_player = nullptr;
};

} // namespace human_frame_test
