// Action codes of the player characters that the character base's EndAction knows.
#pragma once

#include <cstdint>

inline constexpr int32_t ACT_INIT = 0x000000;
inline constexpr int32_t ACT_STAND = 0x101001;
inline constexpr int32_t ACT_RUN = 0x001008;
inline constexpr int32_t ACT_RUN_LOOP = 0x001009;
inline constexpr int32_t ACT_RUN_END = 0x00100A;
inline constexpr int32_t ACT_GUARD = 0x101012;
inline constexpr int32_t ACT_GUARD_END = 0x101013;
inline constexpr int32_t ACT_CROUCH = 0x10201A;
inline constexpr int32_t ACT_CROUCH_LOOP = 0x10201B;
inline constexpr int32_t ACT_CROUCH_END = 0x10101C;
inline constexpr int32_t ACT_GUARD_CROUCH_KEEP = 0x10203A;
inline constexpr int32_t ACT_GUARD_CROUCH_END = 0x10203B;
inline constexpr int32_t ACT_TALK = 0x00103D;
inline constexpr int32_t ACT_TALK_LOOP = 0x001040;
inline constexpr int32_t ACT_TALK_END = 0x00103E;
inline constexpr int32_t ACT_EVENT_RUN = 0x800034;
inline constexpr int32_t ACT_EVENT_RUN_LOOP = 0x800035;
inline constexpr int32_t ACT_EVENT_RUN_END = 0x800036;

// Action codes the character queries and the AI tests look for.
inline constexpr int32_t ACT_ROLLING = 0x001011;
inline constexpr int32_t ACT_STAND_DAMAGE = 0x001414;
inline constexpr int32_t ACT_STAND_DAMAGE_END = 0x001415;
inline constexpr int32_t ACT_STAND_DAMAGE_BEHIND = 0x001416;
inline constexpr int32_t ACT_STAND_DAMAGE_BEHIND_END = 0x001417;
inline constexpr int32_t ACT_DOWN_FRONT = 0x080418;
inline constexpr int32_t ACT_DOWN_FRONT_LANDING = 0x000419;
inline constexpr int32_t ACT_SLIDING = 0x004021;
inline constexpr int32_t ACT_SLIDING_LOOP = 0x004022;
inline constexpr int32_t ACT_FRONTJUMP = 0x08022A;
inline constexpr int32_t ACT_FRONTJUMP_UP = 0x48022B;
inline constexpr int32_t ACT_FRONTJUMP_FALL = 0x48022E;
inline constexpr int32_t ACT_JUMP_DAMAGE_LANDING = 0x080432;
inline constexpr int32_t ACT_DAMAGE_THREW = 0x080433;
inline constexpr int32_t ACT_DEAD = 0x080837;
inline constexpr int32_t ACT_DEAD_LANDING = 0x000838;
inline constexpr int32_t ACT_DEAD_END = 0x000839;
inline constexpr int32_t ACT_NAO_STAND_SHOT = 0x021001;
inline constexpr int32_t ACT_NAO_CROUCH_SHOT = 0x02200B;
inline constexpr int32_t ACT_JUMP_GUARD = 0x081214;
