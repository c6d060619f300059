/*
 * Exercises the character list, the manager and the stage code that drives them, with GoogleTest.
 * The first case works on a bare list; the others build a TestWorld and either call its manager
 * directly or advance whole ticks. Results are read from the manager's public containers and from
 * what the BoxChara objects record. Inside a TestWorld the global g_charaManager is the world's
 * own manager, so callbacks can reach it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/render_state.h"
#include "game/core/chara_manager.h"
#include "game/core/loading.h"
#include "game/stage/stage.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_step.h"
#include "game/stage/world_test_support.h"
#include "platform/gpu/gpu_math.h"

namespace {

// Copies the run so that it can be compared after the lock is handed back. With no run, null and a
// count of 0 give an empty vector.
std::vector<tslCChara*> run_of(tslCCharaList* a_list, int32_t a_key)
{
    int32_t count = 0;
    tslCChara** run = a_list->GetGroupRange(a_key, &count);
    std::vector<tslCChara*> out(run, run + count);
    if (run)
        a_list->Unlock();
    return out;
}

} // namespace

TEST(CharaManager, ListKeepsKeysAscendingAndJoiningOrderWithinAKey)
{
    tslCCharaList* list = new tslCCharaList;
    Held<BoxChara> a, b, c, d;
    // Starts at -1 so that the 0 checked below must have been written by the failing call.
    int32_t count = -1;
    EXPECT_EQ(list->GetGroupRange(3, &count), nullptr); // empty list
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list->GetGroupRange(-1, &count), nullptr);
    EXPECT_EQ(list->m_lock, 0);

    list->Insert(a.p, 3);
    list->Insert(b.p, 1);
    list->Insert(c.p, 3);
    list->Insert(d.p, 2);
    // Step by step the list reads a, then b a, then b a c, then b d a c: a new key opens between
    // its neighbours, an existing one grows at its end.
    EXPECT_EQ(list->m_charas, (std::vector<tslCChara*>{b.p, d.p, a.p, c.p}));

    tslCChara** run = list->GetGroupRange(3, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(run[0], a.p);
    EXPECT_EQ(run[1], c.p);
    EXPECT_EQ(list->m_lock, 1);
    list->Unlock();
    EXPECT_EQ(list->GetGroupRange(5, &count), nullptr); // missing key: no run, no lock
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list->m_lock, 0);
    run = list->GetGroupRange(-1, &count);
    EXPECT_EQ(count, 4);
    list->Unlock();

    // Removal keeps the others in place; a character not in the list is ignored.
    EXPECT_TRUE(list->Remove(a.p));
    EXPECT_FALSE(list->Remove(a.p));
    EXPECT_TRUE(list->Remove(d.p));
    EXPECT_EQ(list->m_charas, (std::vector<tslCChara*>{b.p, c.p}));
    // Taking out d, the only entry under key 2, ended that run; inserting it again below reopens
    // it between 1 and 3.
    EXPECT_EQ(run_of(list, 2).size(), 0u);
    EXPECT_EQ(run_of(list, 3), (std::vector<tslCChara*>{c.p}));
    list->Insert(d.p, 2);
    EXPECT_EQ(list->m_charas, (std::vector<tslCChara*>{b.p, d.p, c.p}));
    list->release();
}

// A character scheduled with delay d joins at the (d + 1)th FlushScheduled; characters due at
// the same frame keep their scheduling order; one due at a frame already gone by never joins.
TEST(CharaManager, ScheduledCharactersJoinOnTheirDueFrameInOrder)
{
    TestWorld world;
    tslCharaManager& m = world.m_manager;
    auto* now = new BoxChara;
    auto* next = new BoxChara;
    auto* first = new BoxChara;
    auto* second = new BoxChara;
    auto* passed = new BoxChara;
    m.FlushScheduled(); // schedule frame 1
    // With the frame at 1 the due frames are 3, 3, 0, 2 and 1 in call order, so joining depends on
    // the due frame and not on the order of the calls.
    m.Schedule(first, 2);
    m.Schedule(second, 2);
    m.Schedule(passed, -1);
    m.Schedule(next, 1);
    m.Schedule(now, 0);
    // Each row is the whole pending vector after the flush at frame 1, 2, 3 or 4. It accumulates
    // because FlushPending is not called, and the last row repeats because nothing is due at 4.
    const std::vector<std::vector<tslCChara*>> joined = {
        {now},
        {now, next},
        {now, next, first, second},
        {now, next, first, second},
    };
    for (size_t flush = 0; flush < joined.size(); ++flush) {
        m.FlushScheduled();
        EXPECT_EQ(m.m_pending, joined[flush]) << "flush " << flush + 1;
    }
    EXPECT_EQ(m.m_schedule->frame, 5);
    ASSERT_EQ(m.m_schedule->entries.size(), 1u);
    EXPECT_EQ(m.m_schedule->entries.begin()->second.chara, passed);

    // Null entries are skipped; Add of null does nothing.
    m.m_schedule->entries.emplace(m.m_schedule->frame, tslCharaScheduleEntry{nullptr, m.m_schedule->frame});
    m.FlushScheduled();
    m.Add(nullptr);
    // Still four characters: the flush at frame 5 drops the null entry and Add ignores its null.
    EXPECT_EQ(m.m_pending.size(), 4u);
}

TEST(CharaManager, CharacterAddedDuringAPassJoinsAtTheEndOfTheTick)
{
    TestWorld world;
    BoxChara* spawned = nullptr;
    // The three arguments are the collision group, the update group and the draw layer.
    BoxChara* parent = world.Join(new BoxChara(0, 0, 0));
    parent->on_step = [&](BoxChara*) {
        // Spawns just once; the parent steps again in the second tick and would otherwise add
        // another.
        if (!spawned) {
            spawned = new BoxChara(0, 0, 0);
            g_charaManager->Add(spawned);
        }
    };
    world.Step();
    ASSERT_NE(spawned, nullptr);
    // It joined at the end of this tick but missed the pass, so its first step comes in the second
    // tick.
    EXPECT_EQ(spawned->steps, 0);
    EXPECT_TRUE(world.IsActive(spawned));
    EXPECT_EQ(run_of(world.m_manager.m_byCollGroup, 0).size(), 2u);
    world.Step();
    EXPECT_EQ(spawned->steps, 1);
    EXPECT_EQ(parent->steps, 2);
}

TEST(CharaManager, KilledCharacterLeavesAtTheEndOfItsTickAndIsReleasedOneTickLater)
{
    TestWorld world;
    bool destroyed = false;
    BoxChara* victim = world.Join(new BoxChara(2, 0, 0));
    victim->destroyed = &destroyed;
    victim->m_kind = 9;
    BoxChara* killer = world.Join(new BoxChara(1, 0, 0));
    killer->on_step = [&](BoxChara*) {
        // Only the first tick may touch the victim, because it is released during the second.
        if (world.m_tick == 0) {
            victim->Kill();
            // Still found, stepped and collided for the rest of the tick.
            EXPECT_EQ(g_charaManager->FindByKind(-1, 9), victim);
        }
    };
    world.Step();
    // After one tick the victim is out of the active vector and the lists, but the reference in
    // removed keeps it alive.
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(world.IsActive(victim));
    EXPECT_EQ(world.m_manager.m_removed, (std::vector<tslCChara*>{victim}));
    EXPECT_TRUE(run_of(world.m_manager.m_byCollGroup, 2).empty());
    EXPECT_EQ(world.m_manager.FindByKind(-1, 9), nullptr);
    world.Step();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(world.m_manager.m_removed.empty());
}

TEST(CharaManager, CleanUpWaitsWhileALoadRuns)
{
    TestWorld world;
    BoxChara* killed = world.Join(new BoxChara);
    killed->Kill();
    auto* waiting = new BoxChara;
    world.m_manager.Add(waiting);
    // At 0 this holds back both halves of the clean-up for a tick: the killed character stays
    // active and the queued one stays out. At 1 the next tick does both.
    tslLoadIdle = 0;
    world.Step();
    EXPECT_TRUE(world.IsActive(killed));
    EXPECT_FALSE(world.IsActive(waiting));
    tslLoadIdle = 1;
    world.Step();
    EXPECT_FALSE(world.IsActive(killed));
    EXPECT_TRUE(world.IsActive(waiting));
}

TEST(CharaManager, HitStopFreezesStepsAndCountsDown)
{
    TestWorld world;
    BoxChara* normal = world.Join(new BoxChara(0, 0, 0));
    BoxChara* ignoring = world.Join(new BoxChara(0, 1, 0));
    BoxChara* frozen = world.Join(new BoxChara(0, 2, 0));
    normal->m_hitStop = 3;
    ignoring->m_hitStop = 3;
    ignoring->m_flags |= TSL_CHARA_IGNORES_HITSTOP;
    frozen->m_hitStop = 3;
    frozen->m_flags |= TSL_CHARA_FROZEN;
    for (int i = 0; i < 4; ++i)
        world.Step();
    // The count goes 3, 2, 1, 0 over three frozen ticks, and the fourth tick steps. The ignoring
    // character steps every tick while its count runs down all the same.
    EXPECT_EQ(normal->log, "frozen;frozen;frozen;step;");
    EXPECT_EQ(normal->m_hitStop, 0);
    EXPECT_EQ(ignoring->log, "step;step;step;step;");
    EXPECT_EQ(ignoring->m_hitStop, 0);
    EXPECT_EQ(frozen->log, "");
    EXPECT_EQ(frozen->m_hitStop, 3); // skipped entirely: its hit-stop does not count down
}

TEST(CharaManager, UpdatePassMovesEveryGroupAndClearsHitSets)
{
    TestWorld world;
    std::vector<BoxChara*> charas;
    for (int32_t group : {0, 1, 2, 3, 4, 5}) {
        BoxChara* c = world.Join(new BoxChara(7, group, 0));
        c->m_flags = 0; // neither lands nor meets terrain
        c->m_pos = {100, 100};
        c->m_vel = {2, 0};
        c->m_acc = {0, 1};
        c->m_hitVictims.insert(42);
        charas.push_back(c);
    }
    world.Step();
    for (BoxChara* c : charas) {
        SCOPED_TRACE(c->m_updateGroup);
        // Group 3 belongs to the stage's own sequence and is not stepped by the tick.
        const bool stepped = c->m_updateGroup != 3;
        EXPECT_EQ(c->steps, stepped ? 1 : 0);
        EXPECT_EQ(c->m_hitVictims.empty(), stepped);
        // The x velocity of 2 gives 102. The y velocity starts at 0, so 101 means that the
        // acceleration of 1 reaches the position within the same tick.
        EXPECT_EQ(c->m_pos.x, stepped ? 102.0f : 100.0f);
        EXPECT_EQ(c->m_pos.y, stepped ? 101.0f : 100.0f);
    }
}

TEST(CharaManager, RemovalTeardownAndClear)
{
    TestWorld world;
    tslCharaManager& m = world.m_manager;
    BoxChara* map_active = world.Join(new BoxChara(0, 0, 0));
    BoxChara* plain_active = world.Join(new BoxChara(0, 0, 0));
    map_active->m_flags |= TSL_CHARA_MAP_BOUND;
    auto* map_pending_a = new BoxChara;
    auto* plain_pending = new BoxChara;
    auto* map_pending_b = new BoxChara;
    for (BoxChara* c : {map_pending_a, map_pending_b})
        c->m_flags |= TSL_CHARA_MAP_BOUND;
    // Map-bound characters stand on both sides of the plain one, so erasing while walking is
    // tested at both ends of the vector.
    m.Add(map_pending_a);
    m.Add(plain_pending);
    m.Add(map_pending_b);
    auto* map_scheduled = new BoxChara;
    auto* plain_scheduled = new BoxChara;
    map_scheduled->m_flags |= TSL_CHARA_MAP_BOUND;
    m.Schedule(map_scheduled, 5);
    m.Schedule(plain_scheduled, 5);

    tslStageMap map(nullptr);
    tslStageMap_Release(&map);
    EXPECT_EQ(map.world, nullptr);
    EXPECT_EQ(map.background, nullptr);
    EXPECT_EQ(map.data, nullptr);
    EXPECT_EQ(m.m_active, (std::vector<tslCChara*>{plain_active}));
    EXPECT_EQ(m.m_pending, (std::vector<tslCChara*>{plain_pending}));
    // Active first, then pending from its last entry, then the schedule.
    EXPECT_EQ(m.m_removed, (std::vector<tslCChara*>{map_active, map_pending_b, map_pending_a, map_scheduled}));
    EXPECT_EQ(m.m_schedule->entries.size(), 1u);
    EXPECT_EQ(run_of(m.m_byDrawLayer, 0), (std::vector<tslCChara*>{plain_active}));

    bool destroyed = false;
    bool scheduled_destroyed = false; // still waiting for its frame
    plain_active->destroyed = &destroyed;
    plain_scheduled->destroyed = &scheduled_destroyed;
    m.m_blockerChanged = 1;
    m.Clear();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(scheduled_destroyed);
    EXPECT_EQ(m.m_blockerChanged, 0);
    EXPECT_EQ(m.m_schedule->frame, 0);
    EXPECT_TRUE(m.m_schedule->entries.empty() && m.m_pending.empty() && m.m_removed.empty() && m.m_active.empty());
    EXPECT_TRUE(m.m_byCollGroup->m_charas.empty() && m.m_byUpdateGroup->m_charas.empty()
                && m.m_byDrawLayer->m_charas.empty());
}

TEST(CharaManager, BlockerChangesAreFlaggedAndClearedByTheWorldStep)
{
    TestWorld world;
    tslCharaManager& m = world.m_manager;
    auto* blocker = new BoxChara;
    blocker->m_flags |= TSL_CHARA_AREA_BLOCKER;
    m.Add(blocker);
    m.FlushPending();
    EXPECT_EQ(m.m_blockerChanged, 1);
    tslStage_OnFrameStep(nullptr);
    EXPECT_EQ(m.m_blockerChanged, 0);
    blocker->Kill();
    // The first tick moves the killed blocker to removed, which leaves the flag alone; the second
    // releases it through DeleteRemoved and sets the flag.
    tslStage_Tick(nullptr);
    EXPECT_EQ(m.m_blockerChanged, 0); // taken out, not yet released
    tslStage_Tick(nullptr);
    EXPECT_EQ(m.m_blockerChanged, 1);
}

TEST(CharaManager, QueriesKillsAndDrawLayers)
{
    TestWorld world;
    tslCharaManager& m = world.m_manager;
    BoxChara* a = world.Join(new BoxChara(2, 0, 5));
    BoxChara* b = world.Join(new BoxChara(2, 0, 5));
    BoxChara* c = world.Join(new BoxChara(1, 0, 5));
    a->m_kind = 1;
    b->m_kind = 2;
    c->m_kind = 2;
    b->m_type = 36;
    EXPECT_EQ(m.FindByKind(2, 2), b);
    // A negative group searches in joining order a, b, c and finds b. The collision list holds c,
    // a, b, so a search there would give c.
    EXPECT_EQ(m.FindByKind(-1, 2), b);
    EXPECT_EQ(m.FindByKind(1, 1), nullptr);
    EXPECT_EQ(m.FindByType(-1, 36), b);
    EXPECT_EQ(m.FindByType(1, 36), nullptr);
    EXPECT_EQ(m.m_byCollGroup->m_lock, 0);

    m.KillGroupExceptKind(2, 2);
    EXPECT_TRUE(tslChara_IsKilled(a));
    EXPECT_FALSE(tslChara_IsKilled(b));
    // The negative kind matches everyone in group 2, while c survives in group 1.
    m.KillGroupOfKind(2, -1);
    EXPECT_TRUE(tslChara_IsKilled(b));
    EXPECT_FALSE(tslChara_IsKilled(c));
    m.KillGroupOfKind(4, -1); // an empty group

    // Re-filing: the character goes to the end of its new layer's run; a character that has
    // not joined only keeps the new layer until it joins.
    BoxChara* d = world.Join(new BoxChara(1, 0, 6));
    m.SetDrawLayer(c, 6);
    EXPECT_EQ(run_of(m.m_byDrawLayer, 6), (std::vector<tslCChara*>{d, c}));
    auto* e = new BoxChara(1, 0, 5);
    m.Add(e);
    // e is only pending, so Remove finds nothing and the list keeps its two entries.
    m.SetDrawLayer(e, 6);
    EXPECT_EQ(run_of(m.m_byDrawLayer, 6).size(), 2u);
    m.FlushPending();
    EXPECT_EQ(run_of(m.m_byDrawLayer, 6), (std::vector<tslCChara*>{d, c, e}));

    tslCharaIter it;
    std::vector<tslCChara*> seen;
    for (tslCharaIter_Begin(&m, 1, &it); it.current; tslCharaIter_Next(&it))
        seen.push_back(it.current);
    // Joining order holds within group 1, since changing the draw layer of c does not touch the
    // collision list.
    EXPECT_EQ(seen, (std::vector<tslCChara*>{c, d, e}));
    EXPECT_EQ(it.list, nullptr);
    EXPECT_EQ(m.m_byCollGroup->m_lock, 0);
    tslCharaIter_Begin(&m, 3, &it);
    EXPECT_EQ(it.current, nullptr);
    EXPECT_EQ(it.count, 0);
}

TEST(CharaManager, DrawLayersInAscendingOrderAtScreenPositions)
{
    TestWorld world;
    world.m_stage.SetCamera(1000, 500);
    plat::MatrixStack* stack = nullptr;
    plat::create_matrix_stack(0, &stack);
    // From an identity base, the translation read in on_draw is just what the draw pass applied.
    stack->load_identity();
    g_world_stack = stack;
    std::vector<std::string> drawn;
    auto chara = [&](const char* a_name, int32_t a_layer, QVec2 a_pos) {
        BoxChara* c = world.Join(new BoxChara(0, 0, a_layer));
        c->m_pos = a_pos;
        c->on_draw = [&drawn, a_name](BoxChara*) {
            const plat::Matrix* top = g_world_stack->get_top();
            drawn.push_back(std::string(a_name) + "@" + std::to_string(static_cast<int>(top->m[3][0])) + ","
                            + std::to_string(static_cast<int>(top->m[3][1])));
        };
        return c;
    };
    chara("b", 9, {1100, 600});
    chara("a", 3, {700, 300});
    chara("hidden", 3, {0, 0})->m_flags |= TSL_CHARA_HIDDEN;
    // Flagged directly without a tick, so it is still filed in its layer and the draw pass itself
    // has to skip it.
    chara("killed", 9, {0, 0})->m_flags |= TSL_CHARA_KILLED;
    BoxChara* screen = chara("screen", 9, {50, 60});
    screen->m_flags |= TSL_CHARA_SCREEN_SPACE;
    BoxChara* far = chara("far", 20, {0, 0});
    // The scroll scales the camera offset per axis: half of 1000 in x and none of 500 in y.
    far->m_scroll = {0.5f, 0.0f};
    chara("outside", 21, {0, 0});
    // The upper bound is included: far on layer 20 is drawn, outside on 21 is not.
    tslStage_DrawLayers(0, 20);
    // Each result is the position minus the scrolled camera plus 320 and 240: b gives 1100 - 1000
    // + 320 = 420 and 600 - 500 + 240 = 340, far gives 0 - 500 + 320 = -180. The screen-space
    // character keeps its own coordinates. Layer order puts a before b although b joined first.
    EXPECT_EQ(drawn, (std::vector<std::string>{"a@20,40", "b@420,340", "screen@50,60", "far@-180,240"}));
    EXPECT_EQ(stack->depth(), 1u);
    EXPECT_EQ(world.m_manager.m_byDrawLayer->m_lock, 0);
    // Cleared before the release so that the global does not point to a released stack.
    g_world_stack = nullptr;
    stack->release();
}

TEST(CharaManager, TheStageEmptiesTheManagerAtItsEnd)
{
    TestWorld world;
    tslCharaManager& m = world.m_manager;
    m.Add(new BoxChara);
    m.Schedule(new BoxChara, 3);
    // One character waits in pending and one in the schedule, and ending the stage must empty both
    // although no tick has run.
    tslCStage stage(0, 0);
    stage.End();
    EXPECT_TRUE(m.m_pending.empty() && m.m_schedule->entries.empty());
}
