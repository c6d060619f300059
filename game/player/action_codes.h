// The action codes of the characters: 32-bit numbers whose low byte is a serial number and whose
// other bits group the action (standing, crouching, airborne, damaged, dead, scripted ...), the
// names that the stage scripts use for them, and the motions (named ".ani" animations, with the
// number of loop sections each must have) that the playable characters turn actions into.
#pragma once

#include <cstdint>

#include "game/player/motion_table.h"

// Group bits of an action code.
inline constexpr int32_t ACTF_VERTJUMP = 0x100;     // vertical-jump family
inline constexpr int32_t ACTF_FRONTJUMP = 0x200;    // front-jump family (air control adds the run speed)
inline constexpr int32_t ACTF_DAMAGE = 0x400;       // hit reaction: no damage box
inline constexpr int32_t ACTF_DEATH = 0x800;        // dead: no damage box
inline constexpr int32_t ACTF_STAND = 0x1000;       // standing stance
inline constexpr int32_t ACTF_CROUCH = 0x2000;      // crouching stance
inline constexpr int32_t ACTF_SLIDE = 0x4000;       // sliding
inline constexpr int32_t ACTF_LOOKUP = 0x10000;     // looking up
inline constexpr int32_t ACTF_NAO_SHOT = 0x20000;   // Nao's shooting actions
inline constexpr int32_t ACTF_RIE_ATTACK = 0x40000; // Rie's attacks
inline constexpr int32_t ACTF_AIRBORNE = 0x80000;   // in the air
inline constexpr int32_t ACTF_NEUTRAL = 0x100000;   // neutral stance
inline constexpr int32_t ACTF_NAO_RECOIL = 0x200000; // Nao's knockback from her own shots
inline constexpr int32_t ACTF_FREE_ARC = 0x400000;  // free jump arc: air control runs
inline constexpr int32_t ACTF_EVENT = 0x800000;     // scripted event actions

// The named actions, in the order of the name table.
inline constexpr int32_t ACT_INIT = 0x000000;
inline constexpr int32_t ACT_STAND = 0x101001;
inline constexpr int32_t ACT_START = 0x101002;
inline constexpr int32_t ACT_START2 = 0x101003;
inline constexpr int32_t ACT_STAND_LOOKUP = 0x111004;
inline constexpr int32_t ACT_STAND_LOOKUP_LOOP = 0x111005;
inline constexpr int32_t ACT_STAND_LOOKUP_TURN = 0x111006;
inline constexpr int32_t ACT_STAND_LOOKUP_END = 0x111007;
inline constexpr int32_t ACT_RUN = 0x001008;
inline constexpr int32_t ACT_RUN_LOOP = 0x001009;
inline constexpr int32_t ACT_RUN_END = 0x00100A;
inline constexpr int32_t ACT_GETUP_BACK = 0x00100B;
inline constexpr int32_t ACT_GETUPJUMP_BACK = 0x08100C;
inline constexpr int32_t ACT_GETUPJUMP_BACK_LOOP = 0x08100D;
inline constexpr int32_t ACT_GETUP_FRONT = 0x00100E;
inline constexpr int32_t ACT_GETUPJUMP_FRONT = 0x08100F;
inline constexpr int32_t ACT_JUMP_LANDING = 0x00100F;
inline constexpr int32_t ACT_STAND_SLASH = 0x001010;
inline constexpr int32_t ACT_ROLLING = 0x001011;
inline constexpr int32_t ACT_GUARD = 0x101012;
inline constexpr int32_t ACT_GUARD_END = 0x101013;
inline constexpr int32_t ACT_ROLLING_FALL = 0x080035;
inline constexpr int32_t ACT_SLIDING_FALL = 0x080036;
inline constexpr int32_t ACT_STAND_DAMAGE = 0x001414;
inline constexpr int32_t ACT_STAND_DAMAGE_END = 0x001415;
inline constexpr int32_t ACT_STAND_DAMAGE_BEHIND = 0x001416;
inline constexpr int32_t ACT_STAND_DAMAGE_BEHIND_END = 0x001417;
inline constexpr int32_t ACT_DOWN_FRONT = 0x080418;
inline constexpr int32_t ACT_DOWN_FRONT_LANDING = 0x000419;
inline constexpr int32_t ACT_CROUCH = 0x10201A;
inline constexpr int32_t ACT_CROUCH_LOOP = 0x10201B;
inline constexpr int32_t ACT_CROUCH_END = 0x10101C;
inline constexpr int32_t ACT_CROUCH_TURN = 0x00201D;
inline constexpr int32_t ACT_CROUCH_LOWER_END = 0x00201F;
inline constexpr int32_t ACT_CROUCH_SLASH = 0x00201E;
inline constexpr int32_t ACT_CROUCH_DAMAGE = 0x002420;
inline constexpr int32_t ACT_CROUCH_DAMAGE_END = 0x002421;
inline constexpr int32_t ACT_SLIDING = 0x004021;
inline constexpr int32_t ACT_SLIDING_LOOP = 0x004022;
inline constexpr int32_t ACT_SLIDING_END = 0x004023;
inline constexpr int32_t ACT_VERTJUMP = 0x080124;
inline constexpr int32_t ACT_VERTJUMP_UP = 0x480125;
inline constexpr int32_t ACT_VERTJUMP_AGAIN = 0x080126;
inline constexpr int32_t ACT_VERTJUMP_FALL = 0x480127;
inline constexpr int32_t ACT_HIGHJUMP = 0x080128;
inline constexpr int32_t ACT_HIGHJUMP_UP = 0x480129;
inline constexpr int32_t ACT_FRONTJUMP = 0x08022A;
inline constexpr int32_t ACT_FRONTJUMP_UP = 0x48022B;
inline constexpr int32_t ACT_FRONTJUMP_END = 0x48022C;
inline constexpr int32_t ACT_FRONTJUMP_AGAIN = 0x08022D;
inline constexpr int32_t ACT_FRONTJUMP_FALL = 0x48022E;
inline constexpr int32_t ACT_JUMP_HITHEAD = 0x08042F;
inline constexpr int32_t ACT_JUMP_HITHEAD_DAMAGE = 0x080430;
inline constexpr int32_t ACT_JUMP_DAMAGE = 0x080431;
inline constexpr int32_t ACT_JUMP_DAMAGE_LANDING = 0x080432;
inline constexpr int32_t ACT_DAMAGE_THREW = 0x080433;
inline constexpr int32_t ACT_FALL = 0x080034;
inline constexpr int32_t ACT_FALL_SUDDENLY_BACK = 0x080032;
inline constexpr int32_t ACT_FALL_SUDDENLY_FRONT = 0x080033;
inline constexpr int32_t ACT_FALL_SUDDENLY_BACK2 = 0x080064;
inline constexpr int32_t ACT_FALL_SUDDENLY_FRONT2 = 0x080065;
inline constexpr int32_t ACT_DEAD = 0x080837;
inline constexpr int32_t ACT_DEAD_LANDING = 0x000838;
inline constexpr int32_t ACT_DEAD_END = 0x000839;
inline constexpr int32_t ACT_GUARD_CROUCH_KEEP = 0x10203A;
inline constexpr int32_t ACT_GUARD_CROUCH_END = 0x10203B;
inline constexpr int32_t ACT_GUARD_TOCROUCH = 0x10203C;
inline constexpr int32_t ACT_GUARD_TOSTAND = 0x10203D;
inline constexpr int32_t ACT_TALK = 0x00103D;
inline constexpr int32_t ACT_TALK_LOOP = 0x001040;
inline constexpr int32_t ACT_TALK_END = 0x00103E;
inline constexpr int32_t ACT_TALK_TURN = 0x00103F;
inline constexpr int32_t ACT_NAO_STAND_SHOT = 0x021001;
inline constexpr int32_t ACT_NAO_STAND_SHOT_LOOP = 0x021002;
inline constexpr int32_t ACT_NAO_STAND_HOLD = 0x021003;
inline constexpr int32_t ACT_NAO_STAND_HOLD_END = 0x021004;
inline constexpr int32_t ACT_NAO_STAND_SHOT_AGAIN = 0x021005;
inline constexpr int32_t ACT_NAO_ABOVE_SHOT = 0x031006;
inline constexpr int32_t ACT_NAO_ABOVE_SHOT_LOOP = 0x031008;
inline constexpr int32_t ACT_NAO_ABOVE_HOLD = 0x031009;
inline constexpr int32_t ACT_NAO_ABOVE_HOLD_END = 0x03100A;
inline constexpr int32_t ACT_NAO_CROUCH_SHOT = 0x02200B;
inline constexpr int32_t ACT_NAO_CROUCH_SHOT_NOW = 0x02200C;
inline constexpr int32_t ACT_NAO_CROUCH_SHOT_LOOP = 0x02200D;
inline constexpr int32_t ACT_NAO_CROUCH_HOLD = 0x02200E;
inline constexpr int32_t ACT_NAO_CROUCH_HOLD_END = 0x02200F;
inline constexpr int32_t ACT_NAO_CROUCHBELOW_SHOT = 0x022010;
inline constexpr int32_t ACT_NAO_CROUCHBELOW_SHOT_NOW = 0x022011;
inline constexpr int32_t ACT_NAO_CROUCHBELOW_SHOT_LOOP = 0x022012;
inline constexpr int32_t ACT_NAO_CROUCHBELOW_HOLD = 0x022013;
inline constexpr int32_t ACT_NAO_CROUCHBELOW_HOLD_END = 0x022014;
inline constexpr int32_t ACT_NAO_STAND_KNOCKBACK = 0x221015;
inline constexpr int32_t ACT_NAO_STAND_KNOCKBACK_LOOP = 0x221016;
inline constexpr int32_t ACT_NAO_STAND_KNOCKBACK_END = 0x221017;
inline constexpr int32_t ACT_NAO_CROUCH_KNOCKBACK = 0x222018;
inline constexpr int32_t ACT_NAO_CROUCH_KNOCKBACK_LOOP = 0x222019;
inline constexpr int32_t ACT_NAO_CROUCH_KNOCKBACK_END = 0x22201A;
inline constexpr int32_t ACT_RIE_ATTACK_THROW1 = 0x041001;
inline constexpr int32_t ACT_RIE_ATTACK_THROW2 = 0x041002;
inline constexpr int32_t ACT_RIE_ATTACK1 = 0x041003;
inline constexpr int32_t ACT_RIE_ATTACK2_A = 0x041004;
inline constexpr int32_t ACT_RIE_ATTACK2_B = 0x041005;
inline constexpr int32_t ACT_RIE_ATTACK_UP = 0x041006;
inline constexpr int32_t ACT_RIE_BACKSTEP = 0x04100C;
inline constexpr int32_t ACT_EVENT_RUN = 0x800034;
inline constexpr int32_t ACT_EVENT_RUN_LOOP = 0x800035;
inline constexpr int32_t ACT_EVENT_RUN_END = 0x800036;

// Codes that have no entry in the name table.
inline constexpr int32_t ACT_JUMP_GUARD = 0x081214;       // the guard jump (the companion's guard in the air)
inline constexpr int32_t ACT_EVENT_STANCE = 0x800031;     // an event stance with the "TALK" motion
inline constexpr int32_t ACT_RIE_ATTACK_UPPER = 0x041007; // first of Rie's upper-attack steps 0x041007..0x04100B
inline constexpr int32_t ACT_RIE_JUMP_SLASH = 0x0C000D;   // Rie's jumping attack
inline constexpr int32_t ACT_AMAVI_DASH = 0x08104A;
inline constexpr int32_t ACT_AMAVI_DASH_END = 0x00104B;
inline constexpr int32_t ACT_AMAVI_THROW = 0x001046;
inline constexpr int32_t ACT_AMAVI_ATTACK = 0x001047;
inline constexpr int32_t ACT_AMAVI_EVENT_A = 0x800001;
inline constexpr int32_t ACT_AMAVI_EVENT_A_END = 0x800002;
inline constexpr int32_t ACT_AMAVI_JUMP_ON_TABLE = 0x800003;
inline constexpr int32_t ACT_AMAVI_EVENT_THROW = 0x800004;

// One entry of the name table. The four "ANI_" entries carry motion ids as codes.
struct tslActionName {
    int32_t code;
    const char* name;
};

// The 111 named entries followed by a closing entry with a null name.
inline constexpr int32_t TSL_ACTION_NAME_COUNT = 111;
extern const tslActionName tslActionNames[TSL_ACTION_NAME_COUNT + 1];

// The name of the first entry with the code; "UNKNOWN" when none has it.
const char* tslActionCode_ToName(int32_t a_code);
// The code of the first entry whose name equals a_name exactly (letter case counts); -1 when
// none does or a_name is null.
int32_t tslActionCode_FromName(const char* a_name);

// The motion's name; "" for an id outside 0 to 56.
const char* tslMotion_Name(int32_t a_id);
// The number of loop sections the motion's animation must have: kMotionLoopsAny for motion 0,
// kMotionNotLoaded for Rie's motions 44 to 56 and for ids outside the table.
int32_t tslMotion_LoopSections(int32_t a_id);
