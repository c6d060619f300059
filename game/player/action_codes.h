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
