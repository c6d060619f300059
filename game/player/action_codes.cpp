/*
 * Holds two constant tables and the four functions that read them. Action names and codes are
 * paired in a list that ends with a null name and is searched from the front in either direction,
 * so the first match wins. Motions are found by position instead: the id is the index, used after
 * a range check. The functions keep no state, and the names they return are string literals, which
 * the caller must not free.
 */
#include "game/player/action_codes.h"

#include <cstring>

// A code is its group bits plus a serial low byte: 0x48022B is free arc 0x400000, airborne
// 0x80000, front jump 0x200 and serial 0x2B. Serials repeat between groups, as 0x0F does in
// 0x08100F and 0x00100F, so only the whole code identifies an action. Apart from the ANI_ rows,
// the same numbers stand in the header as ACT_ constants, and the two must change together. A row
// added here needs TSL_ACTION_NAME_COUNT raised as well, or the array has too many initialisers
// and does not compile.
const tslActionName tslActionNames[TSL_ACTION_NAME_COUNT + 1] = {
    {0x000000, "ACT_INIT"},
    {0x101001, "ACT_STAND"},
    {0x101002, "ACT_START"},
    {0x101003, "ACT_START2"},
    {0x111004, "ACT_STAND_LOOKUP"},
    {0x111005, "ACT_STAND_LOOKUP_LOOP"},
    {0x111006, "ACT_STAND_LOOKUP_TURN"},
    {0x111007, "ACT_STAND_LOOKUP_END"},
    {0x001008, "ACT_RUN"},
    {0x001009, "ACT_RUN_LOOP"},
    {0x00100A, "ACT_RUN_END"},
    {0x00100B, "ACT_GETUP_BACK"},
    {0x08100C, "ACT_GETUPJUMP_BACK"},
    {0x08100D, "ACT_GETUPJUMP_BACK_LOOP"},
    {0x00100E, "ACT_GETUP_FRONT"},
    {0x08100F, "ACT_GETUPJUMP_FRONT"},
    {0x00100F, "ACT_JUMP_LANDING"},
    {0x001010, "ACT_STAND_SLASH"},
    {0x001011, "ACT_ROLLING"},
    {0x101012, "ACT_GUARD"},
    {0x101013, "ACT_GUARD_END"},
    {0x080035, "ACT_ROLLING_FALL"},
    {0x080036, "ACT_SLIDING_FALL"},
    {0x001414, "ACT_STAND_DAMAGE"},
    {0x001415, "ACT_STAND_DAMAGE_END"},
    {0x001416, "ACT_STAND_DAMAGE_BEHIND"},
    {0x001417, "ACT_STAND_DAMAGE_BEHIND_END"},
    {0x080418, "ACT_DOWN_FRONT"},
    {0x000419, "ACT_DOWN_FRONT_LANDING"},
    {0x10201A, "ACT_CROUCH"},
    {0x10201B, "ACT_CROUCH_LOOP"},
    {0x10101C, "ACT_CROUCH_END"},
    {0x00201D, "ACT_CROUCH_TURN"},
    {0x00201F, "ACT_CROUCH_LOWER_END"},
    {0x00201E, "ACT_CROUCH_SLASH"},
    {0x002420, "ACT_CROUCH_DAMAGE"},
    {0x002421, "ACT_CROUCH_DAMAGE_END"},
    {0x004021, "ACT_SLIDING"},
    {0x004022, "ACT_SLIDING_LOOP"},
    {0x004023, "ACT_SLIDING_END"},
    {0x080124, "ACT_VERTJUMP"},
    {0x480125, "ACT_VERTJUMP_UP"},
    {0x080126, "ACT_VERTJUMP_AGAIN"},
    {0x480127, "ACT_VERTJUMP_FALL"},
    {0x080128, "ACT_HIGHJUMP"},
    {0x480129, "ACT_HIGHJUMP_UP"},
    {0x08022A, "ACT_FRONTJUMP"},
    {0x48022B, "ACT_FRONTJUMP_UP"},
    {0x48022C, "ACT_FRONTJUMP_END"},
    {0x08022D, "ACT_FRONTJUMP_AGAIN"},
    {0x48022E, "ACT_FRONTJUMP_FALL"},
    {0x08042F, "ACT_JUMP_HITHEAD"},
    {0x080430, "ACT_JUMP_HITHEAD_DAMAGE"},
    {0x080431, "ACT_JUMP_DAMAGE"},
    {0x080432, "ACT_JUMP_DAMAGE_LANDING"},
    {0x080433, "ACT_DAMAGE_THREW"},
    {0x080034, "ACT_FALL"},
    {0x080032, "ACT_FALL_SUDDENLY_BACK"},
    {0x080033, "ACT_FALL_SUDDENLY_FRONT"},
    {0x080064, "ACT_FALL_SUDDENLY_BACK2"},
    {0x080065, "ACT_FALL_SUDDENLY_FRONT2"},
    {0x080837, "ACT_DEAD"},
    {0x000838, "ACT_DEAD_LANDING"},
    {0x000839, "ACT_DEAD_END"},
    {0x10203A, "ACT_GUARD_CROUCH_KEEP"},
    {0x10203B, "ACT_GUARD_CROUCH_END"},
    {0x10203C, "ACT_GUARD_TOCROUCH"},
    {0x10203D, "ACT_GUARD_TOSTAND"},
    {0x00103D, "ACT_TALK"},
    {0x001040, "ACT_TALK_LOOP"},
    {0x00103E, "ACT_TALK_END"},
    {0x00103F, "ACT_TALK_TURN"},
    {0x021001, "ACT_NAO_STAND_SHOT"},
    {0x021002, "ACT_NAO_STAND_SHOT_LOOP"},
    {0x021003, "ACT_NAO_STAND_HOLD"},
    {0x021004, "ACT_NAO_STAND_HOLD_END"},
    {0x021005, "ACT_NAO_STAND_SHOT_AGAIN"},
    {0x031006, "ACT_NAO_ABOVE_SHOT"},
    {0x031008, "ACT_NAO_ABOVE_SHOT_LOOP"},
    {0x031009, "ACT_NAO_ABOVE_HOLD"},
    {0x03100A, "ACT_NAO_ABOVE_HOLD_END"},
    {0x02200B, "ACT_NAO_CROUCH_SHOT"},
    {0x02200C, "ACT_NAO_CROUCH_SHOT_NOW"},
    {0x02200D, "ACT_NAO_CROUCH_SHOT_LOOP"},
    {0x02200E, "ACT_NAO_CROUCH_HOLD"},
    {0x02200F, "ACT_NAO_CROUCH_HOLD_END"},
    {0x022010, "ACT_NAO_CROUCHBELOW_SHOT"},
    {0x022011, "ACT_NAO_CROUCHBELOW_SHOT_NOW"},
    {0x022012, "ACT_NAO_CROUCHBELOW_SHOT_LOOP"},
    {0x022013, "ACT_NAO_CROUCHBELOW_HOLD"},
    {0x022014, "ACT_NAO_CROUCHBELOW_HOLD_END"},
    {0x221015, "ACT_NAO_STAND_KNOCKBACK"},
    {0x221016, "ACT_NAO_STAND_KNOCKBACK_LOOP"},
    {0x221017, "ACT_NAO_STAND_KNOCKBACK_END"},
    {0x222018, "ACT_NAO_CROUCH_KNOCKBACK"},
    {0x222019, "ACT_NAO_CROUCH_KNOCKBACK_LOOP"},
    {0x22201A, "ACT_NAO_CROUCH_KNOCKBACK_END"},
    {0x041001, "ACT_RIE_ATTACK_THROW1"},
    {0x041002, "ACT_RIE_ATTACK_THROW2"},
    {0x041003, "ACT_RIE_ATTACK1"},
    {0x041004, "ACT_RIE_ATTACK2_A"},
    {0x041005, "ACT_RIE_ATTACK2_B"},
    {0x041006, "ACT_RIE_ATTACK_UP"},
    {0x000034, "ANI_RIE_ATTACK_UPPER_A"},
    {0x000035, "ANI_RIE_ATTACK_UPPER_B"},
    {0x000036, "ANI_RIE_ATTACK_UPPER_C"},
    {0x000037, "ANI_RIE_ATTACK_UPPER_D"},
    {0x04100C, "ACT_RIE_BACKSTEP"},
    {0x800034, "ACT_EVENT_RUN"},
    {0x800035, "ACT_EVENT_RUN_LOOP"},
    {0x800036, "ACT_EVENT_RUN_END"},
    {0, nullptr},
};

namespace {

struct MotionEntry {
    const char* name;
    // Besides a count, a row may hold kMotionLoopsAny or kMotionNotLoaded; 0 is a real count, for
    // a motion without loop sections.
    int32_t loops;
};

// The row's position is the motion id, so moving or inserting a row renumbers the motions after
// it. The ANI_ rows of the action table depend on this: code 0x34 is 52, the index of
// RIE_ATTACK_UPPER_A here, and 0x37 is 55, RIE_ATTACK_UPPER_D. With fewer rows than
// TSL_MOTION_COUNT the rest would be filled with a null name and 0 loops, and tslMotion_Name would
// return null for them.
constexpr MotionEntry kMotions[TSL_MOTION_COUNT] = {
    {"STAND", kMotionLoopsAny},
    {"LOOKUP", 1},
    {"LOOKUP_TURN", 0},
    {"RUN", 1},
    {"ROLLING", 0},
    {"SHOOT", 1},
    {"SHOOT_LOOP", 0},
    {"SHOOT_ABOVE", 1},
    {"CROUCH", 1},
    {"CROUCH_TURN", 0},
    {"CROUCH_SLASH", 0},
    {"CROUCH_SLASH_H", 0},
    {"CROUCH_SHOOT", 1},
    {"CROUCH_SHOOT_BELOW", 1},
    {"CROUCH_KNOCKBACK", 1},
    {"CROUCH_DAMAGE", 1},
    {"CROUCH_LOWER", 1},
    {"SLIDING", 1},
    {"KNOCKBACK", 1},
    {"FRONTJUMP", 1},
    {"VERTJUMP", 2},
    {"HIGHJUMP", 1},
    {"JUMP_DOWNSHOT", 1},
    {"DAMAGE", 1},
    {"DAMAGE_THREW", 2},
    {"DAMAGE_BEHIND", 1},
    {"DOWN_FRONT", 2},
    {"FALL_SUDDENLY", 1},
    {"WAKE_CROUCH", 0},
    {"WAKEJUMP_BACK", 1},
    {"WAKEJUMP_FRONT", 0},
    {"WAKE_FRONT", 0},
    {"GUARD", 1},
    {"GUARD_JUMP", 1},
    {"CUTIN", 0},
    {"CUTIN_STAGESTART", 0},
    {"CUTIN_STAGECLEAR", 2},
    {"HITHEAD", 0},
    {"START", 1},
    {"SLASH", 0},
    {"SLASH_H", 0},
    {"GUARD_CROUCH_KEEP", 1},
    {"GUARD_TOCROUCH", 0},
    {"TALK", 1},
    {"RIE_ATTACK_THROW1", kMotionNotLoaded},
    {"RIE_ATTACK_THROW2", kMotionNotLoaded},
    {"RIE_ATTACK1", kMotionNotLoaded},
    {"RIE_ATTACK2_A", kMotionNotLoaded},
    {"RIE_ATTACK2_B", kMotionNotLoaded},
    {"RIE_ATTACK_UP", kMotionNotLoaded},
    {"RIE_ATTACK_JUMP", kMotionNotLoaded},
    {"RIE_ATTACK_UPFRONT", kMotionNotLoaded},
    {"RIE_ATTACK_UPPER_A", kMotionNotLoaded},
    {"RIE_ATTACK_UPPER_B", kMotionNotLoaded},
    {"RIE_ATTACK_UPPER_C", kMotionNotLoaded},
    {"RIE_ATTACK_UPPER_D", kMotionNotLoaded},
    {"RIE_BACKSTEP", kMotionNotLoaded},
};

} // namespace

const char* tslActionCode_ToName(int32_t a_code)
{
    // The loop stops on the null name and not on code 0, because 0 is also the code of ACT_INIT;
    // looking up 0 gives "ACT_INIT" from the first row.
    for (const tslActionName* entry = tslActionNames; entry->name; ++entry)
        if (entry->code == a_code)
            return entry->name;
    // Codes such as ACT_JUMP_GUARD have no row and end up here. The text is not a name in the
    // table, so tslActionCode_FromName turns it into -1 and not back into the code.
    return "UNKNOWN";
}

int32_t tslActionCode_FromName(const char* a_name)
{
    // strcmp needs a real string, so null is turned away first.
    if (!a_name)
        return -1;
    for (const tslActionName* entry = tslActionNames; entry->name; ++entry)
        if (std::strcmp(entry->name, a_name) == 0)
            return entry->code;
    // Failure is -1 because 0 is a valid result, the code of ACT_INIT; a caller has to compare
    // with -1 and not test for zero.
    return -1;
}

const char* tslMotion_Name(int32_t a_id)
{
    // The range check comes before the indexing, so ids such as -1 or 57 never reach the array and
    // give an empty string, not null.
    return a_id >= 0 && a_id < TSL_MOTION_COUNT ? kMotions[a_id].name : "";
}

int32_t tslMotion_LoopSections(int32_t a_id)
{
    // An id outside the table gives the same value as motions 44 to 56, so the result alone does
    // not tell a bad id from a motion that is not loaded.
    return a_id >= 0 && a_id < TSL_MOTION_COUNT ? kMotions[a_id].loops : kMotionNotLoaded;
}
