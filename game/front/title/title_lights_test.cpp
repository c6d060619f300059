// The script-driven title lights: when a flare lives and how the script draws it, when the
// generator makes glow lights, what a failing or missing script does, and the fade-out of every
// title light when the generator goes.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/gfx/video.h"
#include "engine/script/lua_binding.h"
#include "engine/script/lua_test_support.h"
#include "game/front/title/title_lights.h"
#include "game/hud/effects_afterimage.h"
#include "game/hud/effects_test_support.h"
#include "game/stage/world_test_support.h"

namespace {

// The caller owns the returned reference and has to release it.
QLua* script(const std::string& a_text)
{
    return QLua::create(lua_test::open_text(a_text, "title.lua"), "title.lua");
}

// Fixture that supplies the shared animation 8 with two plain pages, dark then white, so a pixel
// tells which page was drawn.
class TitleLights : public effects_test::EffectScene {
protected:
    void SetUp() override
    {
        effects_test::EffectScene::SetUp();
        write({{effects_test::shared_file(8), effects_test::glow_anim({0x102030, 0xFFFFFF}, 32), false}});
    }
    void TearDown() override
    {
        // Tests that keep their script in a local leave m_lua null here.
        qref_release(m_lua);
        effects_test::EffectScene::TearDown();
    }
    // The lights queued so far (group 5, update group 0) with their draw layers.
    std::vector<int32_t> QueuedLightLayers() const
    {
        // Looks in the pending list because queued lights have not joined the manager's groups
        // yet. Queue order is kept, so an expected {6, 1} also says which light came first.
        std::vector<int32_t> layers;
        for (tslCChara* c : m_world.m_manager.m_pending)
            if (dynamic_cast<tslCTitleMoyaLight*>(c) && c->m_collGroup == 5 && c->m_updateGroup == 0)
                layers.push_back(c->m_drawLayer);
        return layers;
    }
    // Both creators are present in the generator scripts, so the checks alone decide which lights
    // appear.
    static constexpr const char* kCreators = "function __moya_light_behind_create() return 1, 2, 60, 1, 30, '0xFF00FF00', "
                                             "0, 0, 5 end\n"
                                             "function __moya_light_top_create() return 3, 4, 60, 1, 30, '0xFF0000FF', "
                                             "0, 0, 5 end\n";

    TestWorld m_world;
    QLua* m_lua = nullptr;
};

TEST_F(TitleLights, FlareLivesWhileItsStepFunctionSaysSo)
{
    struct Case {
        const char* source;
        std::vector<bool> alive; // after construction, then after each step
    };
    // In the first case frame 0 is asked at construction and frame 1 in the first step, both below
    // 2; the second step asks about frame 2 and the flare ends. The second case refuses frame 0,
    // so the flare is already killed when its constructor returns. The last script has no function
    // at all.
    const Case cases[] = {
        {"function __flare_step(kind, f) return f < 2 end", {true, true, false}},
        {"function __flare_step(kind, f) return f ~= 0 end", {false}},
        {"function __flare_step(kind, f) return kind == 1 end", {true, true, true}},
        {"function __flare_step(kind, f) error('broken') end", {false}},
        {"", {false}},
    };
    for (const Case& c : cases) {
        QLua* lua = script(c.source);
        auto* flare = new tslCTitleFlare(lua, 1);
        std::vector<bool> alive = {!(flare->m_flags & TSL_CHARA_KILLED)};
        // The expected list sets the number of steps: three entries mean construction plus two
        // steps, one entry means no step.
        while (alive.size() < c.alive.size()) {
            flare->Step();
            alive.push_back(!(flare->m_flags & TSL_CHARA_KILLED));
        }
        EXPECT_EQ(alive, c.alive) << c.source;
        // The flare was never given to a manager, so the test drops its reference itself.
        flare->release();
        lua->release();
    }
}

TEST_F(TitleLights, WithoutALuaStateThereAreNoFlaresAndNoLights)
{
    // The QLua object exists but has no Lua state, which is a different path from a null script
    // pointer.
    m_lua = QLua::create_empty();
    auto* flare = new tslCTitleFlare(m_lua, 0);
    EXPECT_TRUE(flare->m_flags & TSL_CHARA_KILLED);
    qvideo_open_scene(g_qvideo);
    // Drawing still calls into the script although the flare is killed; the point is that the call
    // comes back without a state.
    flare->Draw();
    qvideo_close_scene(g_qvideo);
    flare->release();
    auto* gen = new tslCTitleBlurredPointLightGenerator(m_lua);
    for (int i = 0; i < 3; ++i)
        gen->Step();
    EXPECT_TRUE(QueuedLightLayers().empty());
    EXPECT_EQ(gen->m_frame, 3);
    gen->release();
}

TEST_F(TitleLights, ScriptDrawsTheFlareWithTheMatrixFunctions)
{
    m_lua = script("function __flare_step() return true end\n"
                   "function __flare_draw(kind, f)\n"
                   "  l_translate(100 + kind * 200, 200 + f, 0)\n"
                   "  l_setcolor(0, 0, 0, 0) -- the flare is drawn in opaque white whatever the colour\n"
                   "  l_drawflare()\n"
                   "end\n");
    // Without this the script's l_translate and l_drawflare would be missing and its draw function
    // would fail.
    tslTitle_RegisterLightFunctions(m_lua->state());
    // Kind 1 after one step has frame 1, so the script moves the origin to (100 + 1 * 200, 200 +
    // 1) = (300, 201).
    auto* flare = new tslCTitleFlare(m_lua, 1);
    flare->Step();
    qvideo_open_scene(g_qvideo);
    // The flare is additive, so it needs a black ground for its own colour to show.
    fill(0xFF000000);
    flare->Draw();
    qvideo_close_scene(g_qvideo);
    // Page 1 (white) of the flare picture, centred where the script put it, not page 0 (dark blue).
    EXPECT_GT(gfx_test::channel(pixel(300, 201), 2), 0xE0u);
    EXPECT_GT(gfx_test::channel(pixel(300, 201), 0), 0xE0u);
    // A flare drawn as kind 0 would land here; the untouched black shows that the kind reached the
    // script.
    EXPECT_EQ(pixel(100, 201), 0xFF000000u);
    flare->release();
}

TEST_F(TitleLights, AnyCheckResultButNilOrFalseMakesALight)
{
    struct Case {
        const char* result;
        bool light;
    };
    for (const Case& c : {Case{"0", true}, Case{"'no'", true}, Case{"true", true}, Case{"nil", false},
                          Case{"false", false}}) {
        // Empties the queue of the previous case, whose lights would otherwise be counted again.
        m_world.m_manager.Clear();
        // Drops the previous case's script before the pointer is overwritten.
        qref_release(m_lua);
        m_lua = script(std::string(kCreators) + "function __moya_light_behind_check(f) return " + c.result
                       + " end\nfunction __moya_light_top_check(f) return " + c.result + " end\n");
        auto* gen = new tslCTitleBlurredPointLightGenerator(m_lua);
        gen->Step();
        // The check for the light behind runs first, so layer 1 comes before layer 6.
        EXPECT_EQ(QueuedLightLayers(), (c.light ? std::vector<int32_t>{1, 6} : std::vector<int32_t>{})) << c.result;
        gen->release();
    }
}

TEST_F(TitleLights, ChecksSeeTheGeneratorsOwnFramesAndAFailureIsReportedAndPassed)
{
    // Frame 0 gives no light. At frame 1 the behind check raises an error while the top check
    // agrees, which queues layer 6. At frame 2 only the behind check agrees, which adds layer 1.
    m_lua = script(std::string(kCreators)
                   + "seen = ''\n"
                     "function __moya_light_behind_check(f) seen = seen .. f .. ',' if f == 1 then error('dim') end "
                     "return f == 2 end\n"
                     "function __moya_light_top_check(f) return f == 1 end\n");
    auto* gen = new tslCTitleBlurredPointLightGenerator(m_lua);
    gen->Step();
    EXPECT_TRUE(QueuedLightLayers().empty());
    // Set up after the first step, so that the reports it counts come from the failing one.
    lua_test::ReportWatch reports;
    gen->Step();
    EXPECT_GE(reports.count(), 1);
    EXPECT_NE(reports.last().find("tslCTitleBlurredPointLightGenerator::Step"), std::string::npos) << reports.last();
    EXPECT_EQ(QueuedLightLayers(), std::vector<int32_t>{6}) << "the top check still runs after the failure";
    gen->Step();
    EXPECT_EQ(QueuedLightLayers(), (std::vector<int32_t>{6, 1}));
    lua_getglobal(m_lua->state(), "seen");
    // The script notes the frame before it raises the error, so a single 1 shows that a failed
    // check is not called again for the same frame.
    EXPECT_STREQ(lua_tostring(m_lua->state(), -1), "0,1,2,");
    lua_pop(m_lua->state(), 1);
    gen->release();
}

TEST_F(TitleLights, GoingGeneratorFadesEveryTitleLightOver30Frames)
{
    m_lua = script(kCreators);
    auto* gen = m_world.Join(new tslCTitleBlurredPointLightGenerator(m_lua));
    std::vector<tslCTitleMoyaLight*> lights;
    // Two lights in the title's group and one of the same class in group 7, which the generator
    // must leave alone.
    for (int32_t group : {5, 5, 7}) {
        auto* light = new tslCTitleMoyaLight(m_lua->state(), "__moya_light_behind_create");
        light->m_collGroup = group;
        lights.push_back(m_world.Join(light));
    }
    // The fade is started by the destructor, so marking the generator as killed is not enough: it
    // must be taken out of the manager and deleted.
    gen->Kill();
    m_world.m_manager.RemoveFlagged(TSL_CHARA_KILLED);
    m_world.m_manager.DeleteRemoved();
    EXPECT_EQ(lights[0]->m_fadeLength, 30);
    EXPECT_EQ(lights[1]->m_fadeLength, 30);
    EXPECT_EQ(lights[1]->m_fadeEnd, 0);
    EXPECT_EQ(lights[2]->m_fadeLength, 5) << "not a title light";
}

} // namespace
