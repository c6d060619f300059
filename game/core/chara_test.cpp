/*
 * Exercises the character base class: its numbered parameters, ids, boxes and points, the frame
 * events read from action documents, the watchers and the appear guide. Tests that need scripted
 * answers use TestChara, whose public fields feed the action code, frame index and new-frame flag
 * back through its overrides, and whose trace string records callbacks in order. Frame tests put a
 * document in m_actionDoc, call SetActionAnimation to take a copy of one action, then step or read
 * that copy. The stage, camera, player, sound manager and game flags are globals, so a test that
 * sets one has to put it back, by hand or through TestStage.
 */
#include "game/core/chara.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>

#include "engine/app/log.h"
#include "engine/io/io_test_support.h"
#include "game/core/chara_test_support.h"
#include "game/core/sound.h"
#include "game/player/action_codes.h"
#include "game/stage/camera.h"

namespace {

// An action document: each action is a list of frames, each frame a list of attributes.
using Frame = std::vector<std::pair<const char*, const char*>>;
using Action = std::pair<const char*, std::vector<Frame>>;

// Builds the tree the character reads: an "anim" root, one "action" child per entry carrying its
// name, and under it one "frame" child per frame with the attributes set on it. Frames keep the
// order given, so a position in the list is the index the frame readers use. The caller owns the
// result and normally moves it into m_actionDoc.
std::unique_ptr<QXmlNode> make_doc(const std::vector<Action>& a_actions)
{
    auto doc = std::make_unique<QXmlNode>("anim");
    for (const Action& action : a_actions) {
        auto node = std::make_unique<QXmlNode>("action");
        node->setattr("name", action.first);
        for (const Frame& frame : action.second) {
            auto f = std::make_unique<QXmlNode>("frame");
            for (const auto& attr : frame)
                f->setattr(attr.first, attr.second);
            node->m_children.push_back(std::move(f));
        }
        doc->m_children.push_back(std::move(node));
    }
    return doc;
}

} // namespace

TEST(CharaBase, NewCharacterDefaults)
{
    Held<tslCChara> c;
    EXPECT_EQ(c->m_facing, 1);
    EXPECT_EQ(c->m_life, 1);
    EXPECT_EQ(c->m_maxLife, 1);
    EXPECT_EQ(c->m_score, 10);
    // Parameter 2 is life as a percentage of the maximum: 1 * 100 / 1 gives 100. An unknown id
    // such as 99 below reads 0.
    EXPECT_EQ(c->GetParam(2), 100.0f);
    EXPECT_EQ(c->GetParam(14), 10.0f);
    EXPECT_EQ(c->GetParam(99), 0.0f);
    EXPECT_FALSE(c->IsDead());
    EXPECT_EQ(c->m_guideAlpha.m_frames_left, -1);
    EXPECT_EQ(c->m_knockX.m_frames_left, -1);
    EXPECT_EQ(c->m_knockY.m_frames_left, -1);
    EXPECT_EQ(c->m_scroll.x, 1.0f);
    EXPECT_EQ(c->m_reserved1, -1);
    EXPECT_EQ(c->m_reserved3, -1);
    EXPECT_EQ(c->GetAlpha(), 255);
    EXPECT_TRUE(c->ShouldClearHitSet());
    // Starts away from zero so that the check on x shows the call wrote the point.
    QVec2 p{5, 5};
    EXPECT_TRUE(c->GetLocalPoint(&p, 0));
    EXPECT_EQ(p.x, 0.0f);
    // The base character has no boxes, so the count is 0; the rectangle may be null when just the
    // count is wanted.
    EXPECT_EQ(c->GetBox(nullptr, TSL_BOX_BODY, 0), 0);
    c->SetParam(4, 0);
    EXPECT_TRUE(c->IsDead());
    c->m_vel = {3, 4};
    c->m_acc = {1, 1};
    c->StopMotion();
    EXPECT_EQ(c->m_vel.x, 0.0f);
    EXPECT_EQ(c->m_acc.y, 0.0f);
}

TEST(CharaBase, ParamsAndDirections)
{
    Held<tslCChara> c;
    // Parameter 3 sets the maximum life and drops the fraction, 30.9 to 30. Parameter 2 then sets
    // life as a percentage of it, 30 * 50 / 100 = 15, so the maximum has to be set first.
    c->SetParam(3, 30.9f);
    c->SetParam(2, 50);
    EXPECT_EQ(c->m_maxLife, 30);
    EXPECT_EQ(c->m_life, 15);
    EXPECT_EQ(c->GetParam(2), 50.0f);
    c->SetParam(4, 7);
    EXPECT_EQ(c->GetParam(2), 23.0f); // 7 * 100 / 30 in whole numbers
    c->SetParam(3, 0);
    EXPECT_EQ(c->GetParam(2), 0.0f); // no maximum life: no percentage, no division by zero
    // Parameter 59 works as a switch: 2.5 stores 1, not 2, and 0.9 stores 0.
    c->SetParam(59, 2.5f);
    EXPECT_EQ(c->m_flags2, 1u);
    c->SetParam(59, 0.9f);
    EXPECT_EQ(c->m_flags2, 0u);
    c->SetParam(57, 12.5f);
    c->SetParam(58, -3.25f);
    c->SetParam(8, 1.5f);
    EXPECT_EQ(c->m_pos.x, 12.5f);
    EXPECT_EQ(c->m_pos.y, -3.25f);
    EXPECT_EQ(c->m_vel.x, 1.5f);

    // Parameter 11 reads 1 when either the character's own invincible flag or game flag 17 is set.
    // The flags are global, so they are reset before the first read and again afterwards, to keep
    // flag 17 from reaching later tests.
    tslGameFlags_Reset();
    EXPECT_EQ(c->GetParam(11), 0.0f);
    c->m_flags |= TSL_CHARA_INVINCIBLE;
    EXPECT_EQ(c->GetParam(11), 1.0f);
    c->m_flags = 0;
    tslGameFlags[17] = 1;
    EXPECT_EQ(c->GetParam(11), 1.0f);
    tslGameFlags_Reset();

    // A direction is reduced to its sign, -7 to -1 and 3 to 1, and 0 stays 0 instead of falling
    // back to a side.
    const std::pair<int32_t, int32_t> dirs[] = {{-7, -1}, {0, 0}, {3, 1}};
    for (const auto& d : dirs) {
        c->SetDirection(d.first);
        EXPECT_EQ(c->m_facing, d.second);
        c->SetDirectionY(d.first);
        EXPECT_EQ(c->m_facingY, d.second);
    }
}

// A looping or held action goes to its own ending action, and ACT_INIT goes to standing. The
// result is false just for a character already standing; a code with no ending, 0x123456, keeps
// its action and still returns true.
TEST(CharaBase, EndActionMovesToTheEndingAction)
{
    struct Case {
        int32_t from, to;
        bool result;
    };
    const Case cases[] = {
        {ACT_STAND, ACT_STAND, false},
        {ACT_INIT, ACT_STAND, true},
        {ACT_RUN_LOOP, ACT_RUN_END, true},
        {ACT_TALK, ACT_TALK_END, true},
        {0x1055, 0x1056, true},
        {ACT_GUARD, ACT_GUARD_END, true},
        {ACT_CROUCH_LOOP, ACT_CROUCH_END, true},
        {ACT_GUARD_CROUCH_KEEP, ACT_GUARD_CROUCH_END, true},
        {ACT_EVENT_RUN, ACT_EVENT_RUN_END, true},
        {0x123456, 0x123456, true},
    };
    for (const Case& k : cases) {
        // A fresh character for each case, so no action or flag left by the previous one can
        // affect the result.
        Held<TestChara> c;
        c->action = k.from;
        EXPECT_EQ(c->EndAction(), k.result) << std::hex << k.from;
        EXPECT_EQ(c->action, k.to) << std::hex << k.from;
    }
}

TEST(CharaBase, IdsAreUniqueAndLookedUpWhileAlive)
{
    // Plain pointers instead of Held, because the test has to choose the moment each reference is
    // dropped.
    tslCChara* a = new tslCChara;
    tslCChara* b = new tslCChara;
    EXPECT_GT(b->m_id, a->m_id);
    EXPECT_EQ(tslChara_FindById(a->m_id), a);
    // The id is copied out first: the release may destroy the character, after which a->m_id must
    // not be read.
    const int32_t id = a->m_id;
    a->release();
    EXPECT_EQ(tslChara_FindById(id), nullptr);
    // A null character counts as killed, so callers can pass on a failed lookup as it is.
    EXPECT_TRUE(tslChara_IsKilled(nullptr));
    EXPECT_FALSE(tslChara_IsKilled(b));
    b->Kill();
    EXPECT_TRUE(tslChara_IsKilled(b));
    b->release();

    // The loading worker creates characters while the main thread looks them up.
    std::vector<tslCChara*> made[2];
    auto make = [](std::vector<tslCChara*>* a_out) {
        for (int i = 0; i < 500; ++i) {
            a_out->push_back(new tslCChara);
            // The id just below the newest may belong to the other thread, so lookups run while
            // that thread is registering characters. The result is ignored, since it depends on
            // timing.
            tslChara_FindById(a_out->back()->m_id - 1);
        }
    };
    std::thread worker(make, &made[0]);
    make(&made[1]);
    // The worker's list may be read only after the join; until then the worker is still appending
    // to it.
    worker.join();
    std::set<int32_t> ids;
    for (auto& list : made)
        for (tslCChara* c : list) {
            ids.insert(c->m_id);
            EXPECT_EQ(tslChara_FindById(c->m_id), c);
        }
    // Two threads with 500 characters each: a single id handed out twice would leave the set below
    // 1000.
    EXPECT_EQ(ids.size(), 1000u);
    for (auto& list : made)
        for (tslCChara* c : list)
            c->release();
}

TEST(CharaFrames, CallOnceFiresOnEntryAndCallOnEveryStep)
{
    Held<TestChara> c;
    // The callonce command comes out ahead of the call command on entry. The trace records
    // commands and not sounds, so "se" must leave nothing in it.
    c->m_actionDoc = make_doc({{"walk", {{{"callonce0", "a"}, {"call0", "b"}, {"se", "@step"}}}}});
    c->SetActionAnimation("walk");
    c->new_frame = true;
    c->ProcessFrameEvents();
    EXPECT_EQ(c->trace, "cmd:a;cmd:b;");
    c->trace.clear();
    // With the flag off the character reports that it is still within the same frame, so the call
    // command repeats on each step while callonce stays silent.
    c->new_frame = false;
    c->ProcessFrameEvents();
    c->ProcessFrameEvents();
    EXPECT_EQ(c->trace, "cmd:b;cmd:b;");
    c->trace.clear();
    c->new_frame = true; // the same frame entered again: callonce is used up
    c->ProcessFrameEvents();
    EXPECT_EQ(c->trace, "cmd:b;");
    c->trace.clear();
    c->SetActionAnimation("walk"); // a fresh copy of the action
    c->ProcessFrameEvents();
    EXPECT_EQ(c->trace, "cmd:a;cmd:b;");
    // An unknown action name leaves no frame to process: nothing fires, although new_frame is
    // still set.
    c->SetActionAnimation("missing");
    c->trace.clear();
    c->ProcessFrameEvents();
    EXPECT_EQ(c->trace, "");
}

// A frame's "se" sounds on its first entry only, "se2" on every entry; neither between entries.
TEST(CharaFrames, Se2SoundsOnEveryEntryOfItsFrame)
{
    // Declared before the character so that it outlives it; g_sound points at this local object
    // until the end of the test.
    tslSoundManager sound;
    sound.m_disabled = false;
    g_sound = &sound;
    Held<TestChara> c;
    c->m_actionDoc = make_doc({{"swing", {{{"se", "@draw"}, {"se2", "@swish"}}}}});
    c->SetActionAnimation("swing");
    const struct {
        bool entered;
        std::set<std::string> queued;
    } steps[] = {
        {true, {"@draw", "@swish"}},
        {false, {}},
        {true, {"@swish"}},
        {true, {"@swish"}},
    };
    for (const auto& step : steps) {
        c->new_frame = step.entered;
        c->ProcessFrameEvents();
        EXPECT_EQ(sound.m_queue, step.queued) << &step - steps;
        // Nothing in the test drains the queue, so it is emptied by hand; otherwise "@swish" from
        // the first step would still be there in the second.
        sound.m_queue.clear();
    }
    // Has to happen before sound goes out of scope, or later tests would play through a dangling
    // pointer.
    g_sound = nullptr;
}

TEST(CharaFrames, ACommandThatSwitchesTheActionRunsTheNewFramesInTheSameCall)
{
    Held<TestChara> c;
    c->m_actionDoc = make_doc({{"a", {{{"call0", "go"}}}}, {"b", {{{"callonce0", "arrived"}, {"vec", "1,2"}}}}});
    c->SetActionAnimation("a");
    c->new_frame = true;
    // on_command is a plain function pointer, so the lambda can capture nothing and reaches the
    // character through its argument.
    c->on_command = [](TestChara* a_self, const char* a_cmd) {
        if (std::string(a_cmd) == "go") {
            // Both calls are needed for a full switch: SetAction changes the code that shows an
            // action has changed, SetActionAnimation supplies the frames to run next.
            a_self->SetAction(7);
            a_self->SetActionAnimation("b");
        }
    };
    c->ProcessFrameEvents();
    EXPECT_EQ(c->trace, "cmd:go;act:7;cmd:arrived;");
    // The velocity comes from the "vec" of action b, since a has none: after a switch the new
    // frame's motion is applied in the same call too.
    EXPECT_EQ(c->m_vel.x, 1.0f);
    EXPECT_EQ(c->m_vel.y, 2.0f);

    // Commands that switch the action on every run stop after a bounded number of runs.
    Held<TestChara> d;
    d->m_actionDoc = make_doc({{"a", {{{"call0", "flip"}}}}});
    d->SetActionAnimation("a");
    // Changing the code alone is enough to cause another run. The animation stays "a", so "flip"
    // is called again on each run.
    d->on_command = [](TestChara* a_self, const char*) { a_self->action ^= 1; };
    clear_error();
    d->ProcessFrameEvents();
    // The code toggles between 0 and 1, so an even number of runs brings it back to 0. That alone
    // would also hold if nothing ran, hence the check of the logged error.
    EXPECT_EQ(d->action, 0); // 16 switches
    EXPECT_NE(last_error().find("kept changing"), std::string::npos);
}

TEST(CharaFrames, VectorsParseEachSideOnItsOwn)
{
    struct Case {
        const char* text;
        int32_t facing;
        bool result;
        float x, y;
    };
    // Only x is multiplied by the facing: "3,-2" facing left gives -3 and -2. A side that is
    // missing or not a number leaves its output at 9, and the result is false only when neither
    // side parses. The y part is cut to 15 characters as x is.
    const Case cases[] = {
        {"3,-2", -1, true, -3, -2},
        {",5", 1, true, 9, 5},
        {"abc", 1, false, 9, 9},
        {"1.5", 1, true, 1.5f, 9},
        {"2,x", 1, true, 2, 9},
        {"12345678901234567,1", 1, true, 123456789012345.0f, 1}, // the x part is cut to 15 characters
        {"1,2222222222222222222222222222222222222", 1, true, 1, 222222222222222.0f},
    };
    for (const Case& k : cases) {
        Held<TestChara> c;
        c->m_actionDoc = make_doc({{"a", {{{"vec", k.text}}}}});
        c->SetActionAnimation("a");
        c->m_facing = k.facing;
        // A preset value that the texts don't contain, so an output that was left alone can be
        // told from one that was written.
        float x = 9;
        float y = 9;
        EXPECT_EQ(c->ReadFrameVector("vec", &x, &y), k.result) << k.text;
        EXPECT_EQ(x, k.x) << k.text;
        EXPECT_EQ(y, k.y) << k.text;
        // Reading uses the attribute up, so a second read on the same copy finds nothing.
        EXPECT_FALSE(c->ReadFrameVector("vec", &x, &y)) << "read once per copy of the action";
    }
}

// Doubling needs both the current player and game flag 24, and touches x alone: "3,1" becomes 6
// and 1.
TEST(CharaFrames, FrameVelocityIsDoubledForThePlayerUnderFlag24)
{
    TestStage stage({});
    for (int doubled = 0; doubled < 2; ++doubled) {
        Held<TestChara> c;
        c->m_actionDoc = make_doc({{"a", {{{"vec", "3,1"}, {"acc", "0,0.5"}}}}});
        c->SetActionAnimation("a");
        g_player = c.p;
        tslGameFlags[24] = doubled;
        c->ApplyFrameVelocity();
        c->ApplyFrameAcceleration();
        EXPECT_EQ(c->m_vel.x, doubled ? 6.0f : 3.0f);
        EXPECT_EQ(c->m_vel.y, 1.0f);
        EXPECT_EQ(c->m_acc.y, 0.5f);
        // Cleared before the Held at the end of this pass releases the character, so that the
        // global never points at a destroyed one.
        g_player = nullptr;
    }
}

TEST(CharaFrames, FrameReadersClampTheIndexAndReportMissingKeys)
{
    Held<TestChara> c;
    EXPECT_EQ(c->GetFrameInt("n", 7), 7); // no document
    c->m_actionDoc = make_doc({{"a", {{{"n", "1"}}, {{"n", "2"}, {"muteki", "1"}}}}});
    c->SetActionAnimation("a");
    // Past the end, the index is held at the last frame: 5 with two frames reads frame 1, so n is
    // 2. That frame's "muteki" also turns parameter 11 on.
    c->frame = 5;
    EXPECT_EQ(c->GetFrameInt("n", 0), 2);
    EXPECT_EQ(c->GetParam(11), 1.0f);
    // A negative index is not raised to 0, which would give 1; the caller's default comes back
    // instead.
    c->frame = -1;
    EXPECT_EQ(c->GetFrameInt("n", 0), 0);
    c->frame = 0;
    clear_error();
    EXPECT_EQ(c->GetFrameIntRequired("n"), 1);
    EXPECT_EQ(last_error(), "");
    // The required reader returns 0 for a missing key as well, but logs an error, while the plain
    // reader returns the default it was given.
    EXPECT_EQ(c->GetFrameIntRequired("absent"), 0);
    EXPECT_EQ(last_error(), "qix10: 'absent' [0]\n");
    char text[8] = "keep";
    // On a missing key the buffer keeps its old contents, so a caller can fill in a default
    // beforehand.
    EXPECT_FALSE(c->GetFrameString("absent", text, sizeof(text), false));
    EXPECT_STREQ(text, "keep");
}

TEST(CharaWatchers, NotMovedReportsPushingWithoutMoving)
{
    Held<tslCChara> c;
    c->m_watchers[5] = std::make_unique<CNotMovedWatcher>(2);
    // Asking for a key with no watcher is allowed and answers 0.
    EXPECT_EQ(c->GetWatcherResult(4), 0);
    // (x, vx) per step, and the result after it.
    struct Step {
        float x, vx;
        int32_t result;
    };
    // A move sets the result to 0 but not the count, so the next push without moving reads 1 at
    // once. After a step without a push, or after a reversal, two more pushes the same way are
    // needed.
    const Step steps[] = {
        {100, 2, 0},                              // first push: no earlier direction
        {100, 2, 0},                              // counter 1
        {100, 2, 1},                              // counter 2 with x unchanged
        {100, 2, 1},  {101, 2, 0},                // moved
        {101, 2, 1},  {101, 0, 0},                // no push: the last push is kept, so pushing on counts on
        {101, 2, 0},  {101, 2, 1},  {101, -2, 0}, // reversed
        {101, -2, 0}, {101, -2, 1},
    };
    // Takes the array by reference to keep its size, as the two step lists differ in length. The
    // character and its watcher carry their state over from one list to the next.
    auto play = [&](const auto& a_steps, const char* a_what) {
        for (size_t i = 0; i < std::size(a_steps); ++i) {
            c->m_pos.x = a_steps[i].x;
            c->m_vel.x = a_steps[i].vx;
            c->UpdateWatchers();
            EXPECT_EQ(c->GetWatcherResult(5), a_steps[i].result) << a_what << " step " << i;
        }
    };
    play(steps, "from the start");
    // After a reset the first push, to the left as to the right, has no earlier direction.
    c->m_watchers[5]->Reset();
    const Step after_reset[] = {{100, -2, 0}, {100, -2, 0}, {100, -2, 1}};
    play(after_reset, "after a reset");
}

TEST(CharaWatchers, AltitudeAsksForTheGroundOnlyAfterMovingAcross)
{
    TestStage stage({{0, 300, 1000, 300}});
    Held<tslCChara> c;
    c->m_watchers[2] = std::make_unique<CAltitudeWatcher>(8);
    c->m_watchers[3] = std::make_unique<CGroundHeightWatcher>(8);
    // The altitude is the floor's height less the feet, without the fraction: 300 - 250.5 = 49.5
    // gives 49, and later 350 - 250.5 = 99.5 gives 99.
    c->m_pos = {100.5f, 250.5f};
    c->UpdateWatchers();
    EXPECT_EQ(c->GetWatcherResult(2), 49);
    EXPECT_EQ(c->GetWatcherResult(3), 300);
    // The floor moves away under the character: seen only once it has gone 8 across.
    stage.world()->lock();
    // The line is rewritten in place, so the world is locked around the change.
    stage.world()->lines()[0] = {0, 350, 1000, 350};
    stage.world()->unlock();
    c->m_pos.x = 107.9f;
    c->UpdateWatchers();
    EXPECT_EQ(c->GetWatcherResult(3), 300);
    // Distance is counted in whole pixels: 100.5 to 107.9 is 100 to 107, or 7, and keeps the old
    // answer; 108.0 makes it 8 and asks again, though the real distance is just 7.5.
    c->m_pos.x = 108.0f;
    c->UpdateWatchers();
    EXPECT_EQ(c->GetWatcherResult(2), 99);
    EXPECT_EQ(c->GetWatcherResult(3), 350);
    // The floor ends at x 1000, so there is no ground under 2000 and the height reads 0.
    c->m_pos = {2000, 0}; // nothing below
    c->UpdateWatchers();
    EXPECT_EQ(c->GetWatcherResult(3), 0);
}

// TestChara answers ShouldClearHitSet by the base character's rule, which is true here, so one
// Update empties the victims. The trace shows that Step ran once and that no other recorded
// callback did.
TEST(CharaBase, UpdateStepsGuideHitSetWatchersThenStep)
{
    Held<TestChara> c;
    c->m_hitVictims = {3, 4};
    c->m_watchers[1] = std::make_unique<CNotMovedWatcher>(0);
    c->m_vel.x = 1;
    c->Update();
    EXPECT_TRUE(c->m_hitVictims.empty());
    EXPECT_EQ(c->trace, "step;");
}

// Walks m_guideState from 0 to 5: 1 fades in, 2 waits for point 0 to enter the view, 3 holds, 4
// fades out and 5 is the end.
TEST(CharaBase, AppearGuideFadesInWaitsHoldsAndFadesOut)
{
    TestStage stage({});
    stage.SetCamera(1000, 500);
    Held<TestChara> c;
    c->m_flags |= TSL_CHARA_APPEAR_GUIDE;
    c->m_pos = {1100, 950}; // 210 below the view: inside the 300 margin, its point 0 below the view
    c->StepAppearGuide();
    EXPECT_EQ(c->m_guideState, 0); // game flag 29 off
    tslGameFlags[29] = 1;
    stage.m_holder.currentId = 1;
    c->StepAppearGuide();
    EXPECT_EQ(c->m_guideState, 0); // not the player camera
    stage.m_holder.currentId = 0;
    c->StepAppearGuide();
    // Stops the test on failure, since the loop below counts steps only from state 1.
    ASSERT_EQ(c->m_guideState, 1);
    EXPECT_EQ(c->m_guideHold, 120);
    int steps = 0;
    // The limit of 100 makes a fade that never ends fail the step count instead of hanging the
    // test.
    while (c->m_guideState == 1 && steps < 100) {
        c->StepAppearGuide();
        ++steps;
    }
    EXPECT_EQ(steps, 31);
    EXPECT_EQ(c->m_guideAlpha.m_current, 255);
    c->StepAppearGuide();
    EXPECT_EQ(c->m_guideState, 2); // waits while point 0 is off the view
    // Point 0 (16 above the feet) a pixel beyond the view's bottom edge, or on it and a pixel
    // beyond either side; then in the view's bottom left corner, which is in the view.
    const QRect view = tslCamera_GetViewRectOf(tslCamera_Current());
    // Feet at this height put point 0, 16 higher, exactly on the bottom edge of the view.
    const float bottom = static_cast<float>(view.bottom) + 16.0f;
    const QVec2 beyond[] = {{1100.0f, bottom + 1.0f},
                            {static_cast<float>(view.left) - 1.0f, bottom},
                            {static_cast<float>(view.right) + 1.0f, bottom}};
    for (const QVec2& feet : beyond) {
        c->m_pos = feet;
        c->StepAppearGuide();
        EXPECT_EQ(c->m_guideState, 2) << feet.x << " " << feet.y;
    }
    c->m_pos = {static_cast<float>(view.left), bottom};
    c->StepAppearGuide();
    EXPECT_EQ(c->m_guideState, 3);
    // The hold lasts 120 steps: after 119 the state is still 3, and the next step starts the fade
    // out.
    for (int i = 0; i < 119; ++i)
        c->StepAppearGuide();
    EXPECT_EQ(c->m_guideState, 3);
    c->StepAppearGuide();
    EXPECT_EQ(c->m_guideState, 4);
    for (int i = 0; i < 31; ++i)
        c->StepAppearGuide();
    EXPECT_EQ(c->m_guideState, 5);
    EXPECT_EQ(c->m_guideAlpha.m_current, 0);
}

TEST(CharaBase, PointsAndRectanglesFollowFacingAndCamera)
{
    TestStage stage({});
    stage.SetCamera(1000, 500);
    Held<TestChara> c;
    c->m_pos = {700.5f, 300.25f};
    // The layer scrolls at half the camera's speed across and full speed down. A camera at 1000,
    // 500 therefore counts as 500, 500, and world x 704.5 lands at 704.5 + 320 - 500 = 524.5 on
    // the screen.
    c->m_scroll = {0.5f, 1.0f};
    QVec2 p;
    ASSERT_TRUE(c->GetPoint(&p, 1, TSL_SPACE_WORLD));
    EXPECT_EQ(p.x, 704.5f); // the local point is not mirrored
    EXPECT_EQ(p.y, 290.25f);
    ASSERT_TRUE(c->GetPoint(&p, 1, TSL_SPACE_SCREEN));
    EXPECT_EQ(p.x, 704.5f + 320 - 500);
    EXPECT_EQ(p.y, 290.25f + 240 - 500);
    ASSERT_TRUE(c->GetPoint(&p, 1, 0));
    EXPECT_EQ(p.x, 4.0f);

    // Mirroring negates and swaps the side edges, so -8..12 becomes -12..8. Mode 1 stops there,
    // mode 2 adds the floored position (700 - 12 = 688), mode 3 adds the floored screen position,
    // and mode 0 changes nothing, not even for the facing.
    c->m_facing = -1;
    QRect r{-8, -32, 12, 0};
    c->TransformRect(&r, 1);
    EXPECT_EQ(r.left, -12);
    EXPECT_EQ(r.right, 8);
    r = {-8, -32, 12, 0};
    c->TransformRect(&r, 2);
    EXPECT_EQ(r.left, 688);
    EXPECT_EQ(r.top, 268);
    r = {-8, -32, 12, 0};
    c->TransformRect(&r, 3);
    EXPECT_EQ(r.left, -12 + 520); // floor(700.5 + 320 - 500)
    EXPECT_EQ(r.bottom, 40);      // floor(300.25 + 240 - 500)
    r = {-8, -32, 12, 0};
    c->TransformRect(&r, 0);
    EXPECT_EQ(r.left, -8);
    // A character with this flag is already placed in screen coordinates, so mode 3 leaves the
    // camera out and gives the same 688 as mode 2.
    c->m_flags |= TSL_CHARA_SCREEN_SPACE;
    r = {-8, -32, 12, 0};
    c->TransformRect(&r, 3);
    EXPECT_EQ(r.left, 688);

    // The offset from the feet is 690 - 700.5 = -10.5, turned to 10.5 by the left facing; y is not
    // mirrored.
    QVec2 w{690, 310};
    c->WorldToLocal(&w);
    EXPECT_EQ(w.x, 10.5f);
    EXPECT_EQ(w.y, 9.75f);

    // Only a left-facing character is mirrored: one facing 0 (turned to a target straight above
    // or below it) keeps its boxes and points as they are, as one facing right does.
    for (const int32_t facing : {0, 1}) {
        SCOPED_TRACE(facing);
        c->m_facing = facing;
        r = {-8, -32, 12, 0};
        c->TransformRect(&r, 1);
        EXPECT_EQ(r.left, -8);
        EXPECT_EQ(r.right, 12);
        r = {-8, -32, 12, 0};
        c->TransformRect(&r, 2);
        EXPECT_EQ(r.left, 692);
        EXPECT_EQ(r.right, 712);
        w = {690, 310};
        c->WorldToLocal(&w);
        EXPECT_EQ(w.x, -10.5f);
    }
}

// A character far out of the world (a NaN or huge position from a data file or a script, a
// camera sent there) floors to the lowest integer; its boxes end at the integer limits, as do
// boxes whose own edges lie on them, instead of overflowing.
TEST(CharaBase, RectanglesOfPositionsBeyondTheIntegersStopAtTheLimits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        QVec2 pos;
        QVec2 camera;
        int32_t facing;
        int32_t mode;
        QRect in;
        QRect out;
    };
    // A NaN, infinite or too large position floors to INT32_MIN, even a positive one. Adding -8
    // would overflow and stops at the limit, while adding 12 gives INT32_MIN + 12. Mirroring an
    // edge at INT32_MIN gives INT32_MAX, as its true negative does not fit.
    const Case cases[] = {
        {"in range, mirrored", {700.5f, 300.25f}, {1000, 500}, -1, 2, {-8, -32, 12, 0}, {688, 268, 708, 300}},
        {"NaN position",
         {nan, nan},
         {1000, 500},
         1,
         2,
         {-8, -32, 12, 0},
         {INT32_MIN, INT32_MIN, INT32_MIN + 12, INT32_MIN}},
        {"NaN position, mirrored", {nan, 0}, {1000, 500}, -1, 2, {-8, -32, 12, 0}, {INT32_MIN, -32, INT32_MIN + 8, 0}},
        {"infinite position",
         {inf, -inf},
         {1000, 500},
         1,
         2,
         {-8, -32, 12, 0},
         {INT32_MIN, INT32_MIN, INT32_MIN + 12, INT32_MIN}},
        {"position past the integers",
         {3e9f, -1e10f},
         {1000, 500},
         1,
         2,
         {-8, -32, 12, 0},
         {INT32_MIN, INT32_MIN, INT32_MIN + 12, INT32_MIN}},
        {"NaN camera",
         {700.5f, 300.25f},
         {nan, nan},
         1,
         3,
         {-8, -32, 12, 0},
         {INT32_MIN, INT32_MIN, INT32_MIN + 12, INT32_MIN}},
        {"edges on the limits, mirrored",
         {0, 0},
         {1000, 500},
         -1,
         1,
         {INT32_MIN, INT32_MIN, 5, INT32_MAX},
         {-5, INT32_MIN, INT32_MAX, INT32_MAX}},
        {"edges on the limits, moved",
         {100, -100},
         {1000, 500},
         1,
         2,
         {-10, INT32_MIN, INT32_MAX, 10},
         {90, INT32_MIN, INT32_MAX, -90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the character so that the stage is still there when the character is
        // released.
        TestStage stage({});
        stage.SetCamera(c.camera.x, c.camera.y);
        Held<TestChara> chara;
        chara->m_pos = c.pos;
        chara->m_facing = c.facing;
        QRect r = c.in;
        chara->TransformRect(&r, c.mode);
        EXPECT_EQ(r.left, c.out.left);
        EXPECT_EQ(r.top, c.out.top);
        EXPECT_EQ(r.right, c.out.right);
        EXPECT_EQ(r.bottom, c.out.bottom);
    }
}

// Boxes are placed on whole pixels with tslFloor: it must agree with floor for negative
// fractions, -0, values near the ends of the int range, and give INT32_MIN as tslTrunc does
// when the result does not fit.
TEST(CharaBase, FloorToIntMatchesFloorAndSaturatesLikeTrunc)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 2147483520 is the largest float below 2^31 and must come through exactly; 2^31 itself no
    // longer fits. -2147483648 does fit, so its INT32_MIN is the true result and not the overflow
    // value.
    const struct {
        float value;
        int32_t expected;
    } cases[] = {
        {0.0f, 0},          {-0.0f, 0},          {0.75f, 0},          {-0.25f, -1},
        {-1.0f, -1},        {-1.5f, -2},         {2.999f, 2},         {-8388607.5f, -8388608},
        {16777216.0f, 16777216}, {2147483520.0f, 2147483520}, {2147483648.0f, INT32_MIN},
        {-2147483648.0f, INT32_MIN}, {-2147483904.0f, INT32_MIN}, {-1e20f, INT32_MIN},
        {inf, INT32_MIN},   {-inf, INT32_MIN},   {nan, INT32_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tslFloor(c.value), c.expected) << c.value;
        // Compares with the two-step form as well, so the expected column and tslTrunc cannot
        // drift apart unnoticed.
        EXPECT_EQ(tslFloor(c.value), tslTrunc(std::floor(c.value))) << c.value;
    }
}

// With a period of 3 the counter fires on ticks 3 and 6; the seventh tick begins the next round,
// which leaves count at 1. The reserved field has to keep its 77 throughout.
TEST(CharaBase, FrameCounterFiresOncePerPeriod)
{
    tslFrameCounter counter{5, 0, 77, 3};
    std::string fired;
    for (int i = 0; i < 7; ++i)
        fired += tslFrameCounter_Tick(&counter) ? '1' : '0';
    EXPECT_EQ(fired, "0010010");
    EXPECT_EQ(counter.value, 0);
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.reserved, 77);
}
