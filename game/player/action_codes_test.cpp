/*
 * Checks the lookups between action codes and script names in both directions, then the motion
 * table's names and loop counts. The first test drives one hand-written list through both lookups
 * and through the raw table, so a changed value, spelling or position shows up as a mismatch. The
 * other two feed the lookups input without a match and ids at the edges of the table's range. The
 * tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/player/action_codes.h"

namespace {

// One expected pairing. The name doubles as the failure message, which is why it is kept beside
// the code.
struct Named {
    int32_t code;
    const char* name;
};

// Walks the list and the table in step: entry i must have the same code and name in both, and
// looking up either half must give the other. A table entry added in the middle therefore has to
// be added here at the same position.
TEST(ActionNames, EveryNameMapsToItsConstantAndBack)
{
    // The constants the game code uses against the names the stage scripts use; the "ANI_"
    // entries carry motion ids 52 to 55.
    const Named kAll[] = {
        {ACT_INIT, "ACT_INIT"},
        {ACT_STAND, "ACT_STAND"},
        {ACT_START, "ACT_START"},
        {ACT_START2, "ACT_START2"},
        {ACT_STAND_LOOKUP, "ACT_STAND_LOOKUP"},
        {ACT_STAND_LOOKUP_LOOP, "ACT_STAND_LOOKUP_LOOP"},
        {ACT_STAND_LOOKUP_TURN, "ACT_STAND_LOOKUP_TURN"},
        {ACT_STAND_LOOKUP_END, "ACT_STAND_LOOKUP_END"},
        {ACT_RUN, "ACT_RUN"},
        {ACT_RUN_LOOP, "ACT_RUN_LOOP"},
        {ACT_RUN_END, "ACT_RUN_END"},
        {ACT_GETUP_BACK, "ACT_GETUP_BACK"},
        {ACT_GETUPJUMP_BACK, "ACT_GETUPJUMP_BACK"},
        {ACT_GETUPJUMP_BACK_LOOP, "ACT_GETUPJUMP_BACK_LOOP"},
        {ACT_GETUP_FRONT, "ACT_GETUP_FRONT"},
        {ACT_GETUPJUMP_FRONT, "ACT_GETUPJUMP_FRONT"},
        {ACT_JUMP_LANDING, "ACT_JUMP_LANDING"},
        {ACT_STAND_SLASH, "ACT_STAND_SLASH"},
        {ACT_ROLLING, "ACT_ROLLING"},
        {ACT_GUARD, "ACT_GUARD"},
        {ACT_GUARD_END, "ACT_GUARD_END"},
        {ACT_ROLLING_FALL, "ACT_ROLLING_FALL"},
        {ACT_SLIDING_FALL, "ACT_SLIDING_FALL"},
        {ACT_STAND_DAMAGE, "ACT_STAND_DAMAGE"},
        {ACT_STAND_DAMAGE_END, "ACT_STAND_DAMAGE_END"},
        {ACT_STAND_DAMAGE_BEHIND, "ACT_STAND_DAMAGE_BEHIND"},
        {ACT_STAND_DAMAGE_BEHIND_END, "ACT_STAND_DAMAGE_BEHIND_END"},
        {ACT_DOWN_FRONT, "ACT_DOWN_FRONT"},
        {ACT_DOWN_FRONT_LANDING, "ACT_DOWN_FRONT_LANDING"},
        {ACT_CROUCH, "ACT_CROUCH"},
        {ACT_CROUCH_LOOP, "ACT_CROUCH_LOOP"},
        {ACT_CROUCH_END, "ACT_CROUCH_END"},
        {ACT_CROUCH_TURN, "ACT_CROUCH_TURN"},
        {ACT_CROUCH_LOWER_END, "ACT_CROUCH_LOWER_END"},
        {ACT_CROUCH_SLASH, "ACT_CROUCH_SLASH"},
        {ACT_CROUCH_DAMAGE, "ACT_CROUCH_DAMAGE"},
        {ACT_CROUCH_DAMAGE_END, "ACT_CROUCH_DAMAGE_END"},
        {ACT_SLIDING, "ACT_SLIDING"},
        {ACT_SLIDING_LOOP, "ACT_SLIDING_LOOP"},
        {ACT_SLIDING_END, "ACT_SLIDING_END"},
        {ACT_VERTJUMP, "ACT_VERTJUMP"},
        {ACT_VERTJUMP_UP, "ACT_VERTJUMP_UP"},
        {ACT_VERTJUMP_AGAIN, "ACT_VERTJUMP_AGAIN"},
        {ACT_VERTJUMP_FALL, "ACT_VERTJUMP_FALL"},
        {ACT_HIGHJUMP, "ACT_HIGHJUMP"},
        {ACT_HIGHJUMP_UP, "ACT_HIGHJUMP_UP"},
        {ACT_FRONTJUMP, "ACT_FRONTJUMP"},
        {ACT_FRONTJUMP_UP, "ACT_FRONTJUMP_UP"},
        {ACT_FRONTJUMP_END, "ACT_FRONTJUMP_END"},
        {ACT_FRONTJUMP_AGAIN, "ACT_FRONTJUMP_AGAIN"},
        {ACT_FRONTJUMP_FALL, "ACT_FRONTJUMP_FALL"},
        {ACT_JUMP_HITHEAD, "ACT_JUMP_HITHEAD"},
        {ACT_JUMP_HITHEAD_DAMAGE, "ACT_JUMP_HITHEAD_DAMAGE"},
        {ACT_JUMP_DAMAGE, "ACT_JUMP_DAMAGE"},
        {ACT_JUMP_DAMAGE_LANDING, "ACT_JUMP_DAMAGE_LANDING"},
        {ACT_DAMAGE_THREW, "ACT_DAMAGE_THREW"},
        {ACT_FALL, "ACT_FALL"},
        {ACT_FALL_SUDDENLY_BACK, "ACT_FALL_SUDDENLY_BACK"},
        {ACT_FALL_SUDDENLY_FRONT, "ACT_FALL_SUDDENLY_FRONT"},
        {ACT_FALL_SUDDENLY_BACK2, "ACT_FALL_SUDDENLY_BACK2"},
        {ACT_FALL_SUDDENLY_FRONT2, "ACT_FALL_SUDDENLY_FRONT2"},
        {ACT_DEAD, "ACT_DEAD"},
        {ACT_DEAD_LANDING, "ACT_DEAD_LANDING"},
        {ACT_DEAD_END, "ACT_DEAD_END"},
        {ACT_GUARD_CROUCH_KEEP, "ACT_GUARD_CROUCH_KEEP"},
        {ACT_GUARD_CROUCH_END, "ACT_GUARD_CROUCH_END"},
        {ACT_GUARD_TOCROUCH, "ACT_GUARD_TOCROUCH"},
        {ACT_GUARD_TOSTAND, "ACT_GUARD_TOSTAND"},
        {ACT_TALK, "ACT_TALK"},
        {ACT_TALK_LOOP, "ACT_TALK_LOOP"},
        {ACT_TALK_END, "ACT_TALK_END"},
        {ACT_TALK_TURN, "ACT_TALK_TURN"},
        {ACT_NAO_STAND_SHOT, "ACT_NAO_STAND_SHOT"},
        {ACT_NAO_STAND_SHOT_LOOP, "ACT_NAO_STAND_SHOT_LOOP"},
        {ACT_NAO_STAND_HOLD, "ACT_NAO_STAND_HOLD"},
        {ACT_NAO_STAND_HOLD_END, "ACT_NAO_STAND_HOLD_END"},
        {ACT_NAO_STAND_SHOT_AGAIN, "ACT_NAO_STAND_SHOT_AGAIN"},
        {ACT_NAO_ABOVE_SHOT, "ACT_NAO_ABOVE_SHOT"},
        {ACT_NAO_ABOVE_SHOT_LOOP, "ACT_NAO_ABOVE_SHOT_LOOP"},
        {ACT_NAO_ABOVE_HOLD, "ACT_NAO_ABOVE_HOLD"},
        {ACT_NAO_ABOVE_HOLD_END, "ACT_NAO_ABOVE_HOLD_END"},
        {ACT_NAO_CROUCH_SHOT, "ACT_NAO_CROUCH_SHOT"},
        {ACT_NAO_CROUCH_SHOT_NOW, "ACT_NAO_CROUCH_SHOT_NOW"},
        {ACT_NAO_CROUCH_SHOT_LOOP, "ACT_NAO_CROUCH_SHOT_LOOP"},
        {ACT_NAO_CROUCH_HOLD, "ACT_NAO_CROUCH_HOLD"},
        {ACT_NAO_CROUCH_HOLD_END, "ACT_NAO_CROUCH_HOLD_END"},
        {ACT_NAO_CROUCHBELOW_SHOT, "ACT_NAO_CROUCHBELOW_SHOT"},
        {ACT_NAO_CROUCHBELOW_SHOT_NOW, "ACT_NAO_CROUCHBELOW_SHOT_NOW"},
        {ACT_NAO_CROUCHBELOW_SHOT_LOOP, "ACT_NAO_CROUCHBELOW_SHOT_LOOP"},
        {ACT_NAO_CROUCHBELOW_HOLD, "ACT_NAO_CROUCHBELOW_HOLD"},
        {ACT_NAO_CROUCHBELOW_HOLD_END, "ACT_NAO_CROUCHBELOW_HOLD_END"},
        {ACT_NAO_STAND_KNOCKBACK, "ACT_NAO_STAND_KNOCKBACK"},
        {ACT_NAO_STAND_KNOCKBACK_LOOP, "ACT_NAO_STAND_KNOCKBACK_LOOP"},
        {ACT_NAO_STAND_KNOCKBACK_END, "ACT_NAO_STAND_KNOCKBACK_END"},
        {ACT_NAO_CROUCH_KNOCKBACK, "ACT_NAO_CROUCH_KNOCKBACK"},
        {ACT_NAO_CROUCH_KNOCKBACK_LOOP, "ACT_NAO_CROUCH_KNOCKBACK_LOOP"},
        {ACT_NAO_CROUCH_KNOCKBACK_END, "ACT_NAO_CROUCH_KNOCKBACK_END"},
        {ACT_RIE_ATTACK_THROW1, "ACT_RIE_ATTACK_THROW1"},
        {ACT_RIE_ATTACK_THROW2, "ACT_RIE_ATTACK_THROW2"},
        {ACT_RIE_ATTACK1, "ACT_RIE_ATTACK1"},
        {ACT_RIE_ATTACK2_A, "ACT_RIE_ATTACK2_A"},
        {ACT_RIE_ATTACK2_B, "ACT_RIE_ATTACK2_B"},
        {ACT_RIE_ATTACK_UP, "ACT_RIE_ATTACK_UP"},
        {52, "ANI_RIE_ATTACK_UPPER_A"},
        {53, "ANI_RIE_ATTACK_UPPER_B"},
        {54, "ANI_RIE_ATTACK_UPPER_C"},
        {55, "ANI_RIE_ATTACK_UPPER_D"},
        {ACT_RIE_BACKSTEP, "ACT_RIE_BACKSTEP"},
        {ACT_EVENT_RUN, "ACT_EVENT_RUN"},
        {ACT_EVENT_RUN_LOOP, "ACT_EVENT_RUN_LOOP"},
        {ACT_EVENT_RUN_END, "ACT_EVENT_RUN_END"},
    };
    // Ties the list to the table at compile time. An entry added to the table alone stops the
    // build instead of going untested, and equal lengths let the loop below use one index for
    // both.
    static_assert(std::size(kAll) == TSL_ACTION_NAME_COUNT);
    // Gathers the codes so that the size check after the loop can tell whether two entries share
    // one.
    std::set<int32_t> codes;
    for (size_t i = 0; i < std::size(kAll); ++i) {
        const Named& n = kAll[i];
        EXPECT_EQ(tslActionCode_FromName(n.name), n.code) << n.name;
        // Compares text, not pointers, so the table may hold its own copy of the string.
        EXPECT_STREQ(tslActionCode_ToName(n.code), n.name) << n.name;
        EXPECT_EQ(tslActionNames[i].code, n.code) << i; // the table keeps its order
        EXPECT_STREQ(tslActionNames[i].name, n.name) << i;
        codes.insert(n.code);
    }
    // A set drops duplicates, so a smaller size means that two names carry the same code. Looking
    // up that code could then give back just one of the two names.
    EXPECT_EQ(codes.size(), std::size(kAll));
    // The slot right after the counted entries ends the table with a null name. The count leaves
    // it out, so the array must hold one element more than TSL_ACTION_NAME_COUNT.
    EXPECT_EQ(tslActionNames[TSL_ACTION_NAME_COUNT].name, nullptr);
}

// The two lookups report a miss differently: a code gives the text "UNKNOWN", a name gives -1. As
// -1 is itself tried as a code, the result of a failed name lookup can be passed on and still
// yields a printable string. 0x38 is 56, one past the last motion id, 55, listed under an "ANI_"
// name.
TEST(ActionNames, UnknownCodesAndNamesHaveNoMatch)
{
    // Codes outside the table, among them those the other characters use without a name.
    for (int32_t code : {ACT_RIE_ATTACK_UPPER, ACT_JUMP_GUARD, ACT_EVENT_STANCE, ACT_RIE_JUMP_SLASH,
                         ACT_AMAVI_DASH, ACT_AMAVI_EVENT_THROW, -1, 0x38})
        EXPECT_STREQ(tslActionCode_ToName(code), "UNKNOWN") << std::hex << code;
    // The match is exact: a difference in case, a trailing space or a missing last letter is
    // enough to fail. "UNKNOWN" does not lead back to a code although the other lookup returns it,
    // and ACT_JUMP_GUARD exists as a constant without being a name scripts can use.
    for (const char* name : {"act_stand", "Act_Stand", "ACT_STANd", "ACT_STAND ", "ACT_STAN", "",
                             "UNKNOWN", "ACT_JUMP_GUARD"})
        EXPECT_EQ(tslActionCode_FromName(name), -1) << '"' << name << '"';
    // Null is accepted and treated as one more unknown name, so the lookup has to test for it
    // before comparing text.
    EXPECT_EQ(tslActionCode_FromName(nullptr), -1);
}

TEST(Motions, NamesAndLoopSectionsCoverIds0To56Only)
{
    // The expected loop value is either a plain count of sections or one of the two markers,
    // kMotionLoopsAny and kMotionNotLoaded.
    struct Case {
        int32_t id;
        const char* name;
        int32_t loops;
    };
    // Ids 56 and 57 straddle the end of the table: the first still has a name, the second gives an
    // empty one. Ids 44 and 56 are named yet report kMotionNotLoaded, as ids outside the table do,
    // so that marker alone does not tell whether an id is valid. -1 and INT32_MIN probe both ends
    // of the negative range.
    const Case kCases[] = {
        {0, "STAND", kMotionLoopsAny},
        {2, "LOOKUP_TURN", 0},
        {3, "RUN", 1},
        {20, "VERTJUMP", 2},
        {36, "CUTIN_STAGECLEAR", 2},
        {43, "TALK", 1},
        {44, "RIE_ATTACK_THROW1", kMotionNotLoaded},
        {56, "RIE_BACKSTEP", kMotionNotLoaded},
        {57, "", kMotionNotLoaded},
        {-1, "", kMotionNotLoaded},
        {INT32_MIN, "", kMotionNotLoaded},
    };
    for (const Case& c : kCases) {
        // An empty string and a null pointer are different to this check, so an id outside the
        // table must give "" and not null.
        EXPECT_STREQ(tslMotion_Name(c.id), c.name) << c.id;
        EXPECT_EQ(tslMotion_LoopSections(c.id), c.loops) << c.id;
    }
    // Every motion of the table has a distinct, non-empty name.
    std::set<std::string> names;
    // Building a std::string needs a non-null pointer, so this loop also relies on a name being
    // returned for every id below the count.
    for (int32_t id = 0; id < TSL_MOTION_COUNT; ++id)
        names.insert(tslMotion_Name(id));
    // Two motions with the same name would leave the set smaller than the count.
    EXPECT_EQ(names.size(), size_t{TSL_MOTION_COUNT});
    // Needed beside the size check: a single empty name would still count as distinct and pass
    // there.
    EXPECT_EQ(names.count(""), 0u);
}

} // namespace
