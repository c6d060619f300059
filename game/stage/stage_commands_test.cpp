// The stage scripts' command multiplexers "l_stage" and "l_objfunc" on a stage of the sample
// data in play, driven from Lua fixtures that assert and return a verdict ("ok" or what failed).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "game/core/chara.h"
#include "game/core/chara_manager.h"
#include "game/core/game_flags.h"
#include "game/player/player.h"
#include "game/player/rie_npc.h"
#include "game/stage/map_data.h"
#include "game/stage/map_objects.h"
#include "game/stage/stage.h"
#include "game/stage/stage_commands.h"
#include "game/stage/stage_commands_test_support.h"
#include "game/stage/stage_fade.h"
#include "game/stage/stage_map.h"
#include "game/stage/stage_sequence_states.h"
#include "game/stage/stage_step.h"
#include "game/stage/stage_test_support.h"

namespace {

using StageCommands = stage_test::CommandsFixture;

std::string C(const tslCChara* a_chara)
{
    return "c" + std::to_string(a_chara ? a_chara->m_id : 0);
}

// Every op of "l_stage" called with no operands and with operands of the wrong types, and ops
// without a handler: no Lua error, and each answers its default. The answers that depend on the
// stage in play are given by the test; op 94 makes a new background swarm every time.
TEST_F(StageCommands, EveryStageOpAnswersItsDefaultWithoutUsableOperands)
{
    tslCChara* stale = Join();
    SetChara("stale", stale);
    KillAndDelete(stale);
    const tslMapPoint pending = tslMap_GetFirstPendingPosition(g_stageMap);
    SetGlobal("pending", std::to_string(pending.x) + "," + std::to_string(pending.y));
    SetGlobal("player", C(g_player));
    SetGlobal("muki", std::to_string(tslStageMap_Muki()));
    SetGlobal("kind0", std::to_string(tslStage_CountCharas(0, -1, 0) + tslMap_CountUserGroup(g_stageMap, 0)));
    SetGlobal("kind0group0", std::to_string(tslStage_CountCharas(0, 0, 0) + tslMap_CountUserGroup(g_stageMap, 0, 0)));
    const tslMapAnchor* entry = tslMap_FindAnchor("");
    SetGlobal("entry", entry ? std::to_string(entry->x) + "," + std::to_string(entry->y) : "-");
    SetGlobal("first0", C(g_charaManager->FindByKind(-1, 0)));
    SetGlobal("first0group0", C(g_charaManager->FindByKind(0, 0)));
    // Answers that the wrong-typed call gives differently; any other op answers alike. Op 65
    // reads the world hold count after op 52's three calls, each without a number a release.
    const std::string verdict = Run(R"(
      local answers = {
        [2] = 'nil', [4] = kind0, [8] = '0', [9] = pending, [12] = 'false', [31] = 'false', [33] = '0',
        [60] = '4', [63] = entry, [65] = '-3', [66] = muki, [70] = '-', [72] = 'false', [87] = player, [88] = first0,
        [89] = 'c0', [92] = 'false', [100] = 'false', [107] = '0',
      }
      local wrong = { [4] = kind0group0, [88] = first0group0 }
      local open_ops = { [59] = 2, [82] = 2, [90] = 1, [91] = 2 }
      local makers = { [94] = true }
      for op = -1, 200 do
        for form = 1, 3 do
          local got
          if form == 1 then got = sig(l_stage(op))
          elseif form == 2 then got = sig(l_stage(op, {}, {}, print, true))
          else got = sig(l_stage(op, stale, stale, stale, stale)) end
          local want = answers[op] or '-'
          if form == 2 and wrong[op] then want = wrong[op] end
          if form == 3 and op == 4 then want = kind0group0 end
          if form == 3 and op == 88 then want = first0group0 end
          if makers[op] then
            if not string.match(got, '^c[1-9]%d*$') then
              error('op ' .. op .. ' form ' .. form .. ': got ' .. got .. ', want a new character', 0)
            end
          elseif open_ops[op] then
            local _, commas = string.gsub(got, ',', '')
            expect('op ' .. op .. ' form ' .. form .. ' result count', commas + 1, open_ops[op])
          else
            expect('op ' .. op .. ' form ' .. form, got, want)
          end
        end
      end
      return 'ok'
    )");
    EXPECT_EQ(verdict, "ok");
}

// Every op of "l_objfunc" without a usable character: none, a text, a full userdata, the id 0
// and a character that has been killed and deleted. Answering ops give their defaults, the
// others nothing, and no op touches the characters still there.
TEST_F(StageCommands, EveryCharacterOpAnswersItsDefaultWithoutACharacter)
{
    tslCChara* stale = Join();
    SetChara("stale", stale);
    KillAndDelete(stale);
    SetChara("none", nullptr);
    const QVec2 player_pos = g_player->m_pos;
    const uint32_t player_flags = g_player->m_flags;
    const std::string verdict = Run(R"(
      local answers = {
        [2] = '0', [11] = '0', [12] = 'false', [20] = '0,0', [21] = '0', [22] = '0', [26] = '0', [27] = '0',
        [30] = '0', [52] = 'false', [53] = '0', [55] = '0', [57] = '0', [60] = '0',
      }
      local charas = { nil, 'x', io.stdout, none, stale }
      for op = -1, 200 do
        for i = 1, 5 do
          expect('op ' .. op .. ' chara ' .. i, sig(l_objfunc(charas[i], op, 1, 1)), answers[op] or '-')
          expect('op ' .. op .. ' chara ' .. i .. ' no operands', sig(l_objfunc(charas[i], op)), answers[op] or '-')
        end
      end
      return 'ok'
    )");
    EXPECT_EQ(verdict, "ok");
    EXPECT_EQ(g_player->m_pos.x, player_pos.x);
    EXPECT_EQ(g_player->m_pos.y, player_pos.y);
    EXPECT_EQ(g_player->m_flags, player_flags);
}

// Op 3 has no handler and op 200 lies outside both tables: nothing comes back, with a live
// character too; a live character answers the value ops and takes the setters.
TEST_F(StageCommands, ALiveCharacterAnswersAndUnhandledOpsGiveNothing)
{
    tslCChara* chara = Join();
    SetChara("chara", chara);
    SetGlobal("id", std::to_string(chara->m_id));
    const std::string verdict = Run(R"(
      expect('stage 3', sig(l_stage(3)), '-')
      expect('stage 200', sig(l_stage(200)), '-')
      expect('objfunc 3', sig(l_objfunc(chara, 3)), '-')
      expect('objfunc 200', sig(l_objfunc(chara, 200)), '-')
      expect('x', sig(l_objfunc(chara, 21)), '10')
      expect('moved', sig(l_objfunc(chara, 23, 30.5, -7)), '-')
      expect('x, y', sig(l_objfunc(chara, 21), l_objfunc(chara, 22)), '30.5,-7')
      expect('id', sig(l_objfunc(chara, 60)), id)
      local px, py = l_objfunc(chara, 20)
      expect('point', type(px) .. ' ' .. type(py), 'number number')
      l_objfunc(chara, 42, 1)
      return 'ok'
    )");
    EXPECT_EQ(verdict, "ok");
    EXPECT_EQ(chara->m_flags & 0x800000u, 0x800000u);
}

// The switches of "l_objfunc" set and clear their own flag bits and leave the others.
TEST_F(StageCommands, CharacterSwitchesSetAndClearTheirFlagBits)
{
    struct Case {
        int32_t op;
        uint32_t bits;
    };
    const Case cases[] = {
        {40, 0x4000000}, {41, 0x14}, {42, 0x800000}, {43, 0x2000000}, {56, 0x1000000},
    };
    tslCChara* chara = Join();
    SetChara("chara", chara);
    for (const Case& c : cases) {
        const std::string op = std::to_string(c.op);
        chara->m_flags = 0x20;
        EXPECT_EQ(Run("l_objfunc(chara, " + op + ", 1) return 'ok'"), "ok");
        EXPECT_EQ(chara->m_flags, 0x20 | c.bits) << c.op;
        chara->m_flags = 0xFFFFFFFF;
        EXPECT_EQ(Run("l_objfunc(chara, " + op + ", 0) return 'ok'"), "ok");
        EXPECT_EQ(chara->m_flags, ~c.bits) << c.op;
    }
}

// The "l_stage" ops that write a game flag write their own entry, and ops 65 and 107 read theirs.
TEST_F(StageCommands, FlagOpsWriteTheirOwnEntries)
{
    struct Case {
        int32_t op;
        size_t entry;
    };
    const Case cases[] = {
        {6, 29}, {51, 11}, {83, 25}, {84, 26}, {93, 30}, {103, 39}, {106, 20}, {108, 40},
    };
    for (const Case& c : cases) {
        tslGameFlags_Reset();
        EXPECT_EQ(Run("l_stage(" + std::to_string(c.op) + ", 7) return 'ok'"), "ok");
        for (size_t i = 0; i < tslGameFlags.size(); ++i)
            EXPECT_EQ(tslGameFlags[i], i == c.entry ? 7 : 0) << "op " << c.op << " entry " << i;
    }
    tslGameFlags[40] = 9;
    tslGameFlags[12] = 2;
    EXPECT_EQ(Run("return sig(l_stage(107), l_stage(65))"), "9,2");
    // The draw-mode selector takes numeric text too.
    EXPECT_EQ(Run("l_stage(106, '3') return 'ok'"), "ok");
    EXPECT_EQ(tslGameFlags[20], 3);
}

// Ops 53 and 54 set player 1's invincibility with the blink off or on; 0 ends it.
TEST_F(StageCommands, PlayerInvincibilityWithAndWithoutBlink)
{
    struct Case {
        const char* call;
        int32_t timer;
        int32_t blink;
    };
    const Case cases[] = {
        {"l_stage(53, 1, 90)", 90, 0},
        {"l_stage(54, 1, 60)", 60, 1},
        {"l_stage(54, 0, 60)", 0, 5},
    };
    for (const Case& c : cases) {
        g_player->m_invincibleTimer = 7;
        g_player->m_blink = 5;
        EXPECT_EQ(Run(std::string(c.call) + " return 'ok'"), "ok");
        EXPECT_EQ(g_player->m_invincibleTimer, c.timer) << c.call;
        EXPECT_EQ(g_player->m_blink, c.blink) << c.call;
    }
}

// Op 97 switches the AI-off flag of every character of one collision group and no other.
TEST_F(StageCommands, GroupAiSwitchReachesOnlyThatGroup)
{
    tslCChara* a = new tslCChara;
    tslCChara* b = new tslCChara;
    tslCChara* other = new tslCChara;
    a->m_collGroup = b->m_collGroup = 7;
    other->m_collGroup = 8;
    for (tslCChara* c : {a, b, other})
        g_charaManager->Add(c);
    g_charaManager->FlushPending();
    EXPECT_EQ(Run("l_stage(97, 7, 1) return 'ok'"), "ok");
    EXPECT_EQ(a->m_flags & 0x4000000u, 0x4000000u);
    EXPECT_EQ(b->m_flags & 0x4000000u, 0x4000000u);
    EXPECT_EQ(other->m_flags & 0x4000000u, 0u);
    EXPECT_EQ(Run("l_stage(97, 7, 0) return 'ok'"), "ok");
    EXPECT_EQ(a->m_flags & 0x4000000u, 0u);
    EXPECT_EQ(g_charaManager->m_byCollGroup->m_lock, 0);
}

// A character killed and deleted is no character: its x reads 0 and moving it changes nothing.
TEST_F(StageCommands, ADeletedCharacterReadsZeroAndCannotBeMoved)
{
    tslCChara* chara = Join();
    SetChara("gone", chara);
    KillAndDelete(chara);
    tslCChara* next = Join();
    const std::string verdict = Run(R"(
      expect('x', sig(l_objfunc(gone, 21)), '0')
      expect('move', sig(l_objfunc(gone, 23, 500, 600)), '-')
      return 'ok'
    )");
    EXPECT_EQ(verdict, "ok");
    EXPECT_EQ(next->m_pos.x, 10.0f);
    EXPECT_EQ(next->m_pos.y, 20.0f);
}

// Script variables: an unwritten key reads 0; a written one keeps its value across a map change
// and is gone once a new stage starts.
TEST_F(StageCommands, ScriptVariablesLastForTheStage)
{
    EXPECT_EQ(Run("expect('unwritten', sig(l_stage(8, 77)), '0') l_stage(7, 5, 3) return 'ok'"), "ok");
    EXPECT_EQ(Run("l_stage(55, 'field_a', 'goal') return 'ok'"), "ok");
    ASSERT_TRUE(g_mapChange.pending);
    m_stage->m_state = 13;
    RunTo(24);
    ASSERT_EQ(m_stage->m_state, 24);
    EXPECT_EQ(g_stageMap->anchorName, "goal");
    EXPECT_EQ(Run("expect('after the map change', sig(l_stage(8, 5)), '3') return 'ok'"), "ok");
    EndStage();
    StartStage(0);
    EXPECT_EQ(Run("expect('in a new stage', sig(l_stage(8, 5)), '0') return 'ok'"), "ok");
}

// Op 52 counts holds of the world (game flag 12) up and down one by one, op 65 reads the count,
// and only a count above 0 holds the world: a release given before its hold is balanced by it.
TEST_F(StageCommands, WorldHoldsCountUpAndDownAndOnlyAPositiveCountHolds)
{
    struct Case {
        const char* calls;
        int32_t count;
        bool runs;
    };
    const Case cases[] = {
        {"l_stage(52, 1) l_stage(52, 1) l_stage(52, 0)", 1, false},
        {"l_stage(52, 1) l_stage(52, 0)", 0, true},
        {"l_stage(52, 0)", -1, true},
        {"l_stage(52, 0) l_stage(52, 1)", 0, true},
        {"l_stage(52, 0) l_stage(52, 0) l_stage(52, 1)", -1, true},
        {"l_stage(52, 0) l_stage(52, 1) l_stage(52, 1)", 1, false},
        {"l_stage(52, 1) l_stage(52, 0) l_stage(52, 0)", -1, true},
    };
    for (const Case& c : cases) {
        tslGameFlags[12] = 0;
        EXPECT_EQ(Run(std::string(c.calls) + " return sig(l_stage(65))"), std::to_string(c.count)) << c.calls;
        EXPECT_EQ(tslGameFlags[12], c.count) << c.calls;
        EXPECT_EQ(tslStage_IsWorldRunning(m_stage.get()), c.runs) << c.calls;
    }
    tslGameFlags[12] = 0;
}

// Op 4 counts the characters of a kind and, unless asked for live ones only, the map objects of
// that usergroup not created yet (the sample map's three walkers of usergroup 1).
TEST_F(StageCommands, CountsIncludePendingObjectsUnlessLiveOnly)
{
    ASSERT_EQ(tslMap_CountUserGroup(g_stageMap, 1), 3);
    ASSERT_EQ(tslStage_CountCharas(1, -1, 0), 0);
    EXPECT_EQ(Run("return sig(l_stage(4, 1, nil, 0), l_stage(4, 1, nil, 1))"), "3,0");
    tslCChara* live = Join();
    live->m_kind = 1;
    EXPECT_EQ(Run("return sig(l_stage(4, 1, nil, 0), l_stage(4, 1, nil, 1), l_stage(4, 1, 0, 1), l_stage(4, 1, 2, 1))"),
              "4,1,1,0");
}

// Op 104 sets the next fade's mode, length and wait; a negative operand keeps its value.
TEST_F(StageCommands, NegativeFadeOperandsKeepTheirValues)
{
    g_stageScreenFade.requestedMode = 2;
    g_stageScreenFade.length = 20;
    g_stageScreenFade.waitCount = 5;
    EXPECT_EQ(Run("l_stage(104, -1, 40, -1) return 'ok'"), "ok");
    EXPECT_EQ(g_stageScreenFade.requestedMode, 2);
    EXPECT_EQ(g_stageScreenFade.length, 40);
    EXPECT_EQ(g_stageScreenFade.waitCount, 5);
    EXPECT_EQ(Run("l_stage(104, 0, -3, 7) return 'ok'"), "ok");
    EXPECT_EQ(g_stageScreenFade.requestedMode, 0);
    EXPECT_EQ(g_stageScreenFade.length, 40);
    EXPECT_EQ(g_stageScreenFade.waitCount, 7);
}

// Op 59 gives the player camera's horizontal scroll limits, 0 and 0 while there is none.
TEST_F(StageCommands, ScrollLimitsAreThePlayerCamerasOrZeroWithoutOne)
{
    ASSERT_NE(g_cameraHolder, nullptr);
    tslCCamera* camera = g_cameraHolder->playerCamera;
    ASSERT_NE(camera, nullptr);
    camera->limits.left = 120;
    camera->limits.right = 2600;
    EXPECT_EQ(Run("expect('limits', sig(l_stage(59)), '120,2600') return 'ok'"), "ok");
    g_cameraHolder->playerCamera = nullptr;
    const std::string without = Run("expect('limits', sig(l_stage(59)), '0,0') return 'ok'");
    g_cameraHolder->playerCamera = camera;
    EXPECT_EQ(without, "ok");
}

// Without a partner, op 90 makes one: Rie at the world's origin, facing right.
TEST_F(StageCommands, ThePartnerIsMadeAtTheOriginFacingRight)
{
    ASSERT_EQ(g_partner, nullptr);
    Run("l_stage(90)");
    ASSERT_NE(dynamic_cast<CRieNPC*>(g_partner), nullptr);
    EXPECT_EQ(g_partner->m_pos.x, 0.0f);
    EXPECT_EQ(g_partner->m_pos.y, 0.0f);
    EXPECT_EQ(g_partner->m_facing, 1);
}

// Op 90 queues the partner only while the manager does not hold it, so asking again cannot make
// it join twice.
TEST_F(StageCommands, ThePartnerJoinsOnceHoweverOftenItIsAskedFor)
{
    ASSERT_EQ(g_partner, nullptr);
    g_partner = new tslCChara;
    const std::string partner = C(g_partner);
    EXPECT_EQ(Run("return sig(l_stage(90), l_stage(90))"), partner + "," + partner);
    g_charaManager->FlushPending();
    EXPECT_EQ(Run("return sig(l_stage(90))"), partner);
    g_charaManager->FlushPending();
    size_t held = 0;
    for (const auto* list : {&g_charaManager->m_active, &g_charaManager->m_pending})
        for (const tslCChara* c : *list)
            held += c == g_partner ? 1 : 0;
    EXPECT_EQ(held, 1u);
}

} // namespace
