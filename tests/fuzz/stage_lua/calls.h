// The encoding of a stage script for the stage Lua fuzz target, shared by the target and its
// seeder: a byte choosing the scene and the frames played afterwards, then calls, each a byte
// choosing the function (or an operation of l_stage or l_objfunc), a byte holding the argument
// count, and the arguments, each a tag byte and the tag's payload. The fuzzer thus varies the
// calls and their values, not Lua syntax.
#pragma once

#include <cstdint>
#include <string>

namespace stage_lua_calls {

// The library's functions in registration order, then the matrix functions.
inline constexpr const char* kFunctions[] = {
    "l_setboss", "l_getboss", "l_rand", "l_info", "l_bgm", "l_bgm_fadeout", "l_bgm_fade", "l_sound_stop",
    "l_sound_clear", "l_se", "l_print", "l_manadensity_incspeed", "l_manadensity_starteffect",
    "l_manadensity_cleareffect", "l_playerpos", "l_key", "l_setmuki", "l_setact", "l_getact", "l_end", "l_fade",
    "l_stage", "l_objfunc", "l_area", "l_area_pl", "l_cam", "l_cam_change", "l_cam_getid", "l_cam_move",
    "l_cam_getpos", "l_cam_getbasepos", "l_cam_freeze", "l_cam_unfreeze", "l_cam_contains", "l_getkey", "l_setkey",
    "l_rollingfall_mode", "l_changehp", "l_changemp", "l_msg", "l_msgend", "l_msgprocessing", "l_timer",
    "l_delshot", "l_delene", "l_bgblack_setalpha", "l_stageclear", "l_bossgauge_glow", "l_bossgauge_show",
    "l_bossgauge_hide", "l_manadensity_show", "l_manadensity_hide", "l_addenemy", "l_newobj", "l_isalive",
    "l_ancher", "l_break", "l_trac", "l_delwall", "l_checkwall", "l_pushmatrix", "l_popmatrix", "l_translate",
    "l_scale", "l_rotate", "l_rotatedeg", "l_rotatez", "l_rotatezdeg", "l_setcolor", "l_setspecular",
    "l_perspective", "l_ortho",
};
inline constexpr int kFunctionCount = static_cast<int>(sizeof(kFunctions) / sizeof(kFunctions[0]));

// Function bytes: below kStageBase a function of kFunctions (modulo their count); from
// kStageBase the l_stage operation (byte - kStageBase); from kObjBase the l_objfunc operation
// (byte - kObjBase) on the character of the next argument.
inline constexpr int kStageBase = 72;
inline constexpr int kObjBase = 184;

// Argument tags (modulo kTagCount).
enum Tag : uint8_t {
    kNil,
    kFalse,
    kTrue,
    kSmall,   // 1 byte: a signed integer
    kInt,     // 4 bytes, little-endian
    kDouble,  // 8 bytes, as stored
    kSpecial, // 1 byte: one of kSpecials
    kWord,    // 1 byte: one of kWords
    kText,    // 1 byte length (at most 24), then the bytes
    kChara,   // 1 byte: 0 none, 1 player, 2 boss, 3 a stale id, else a character made earlier
    kPair,    // two arguments' worth as a table {a, b}
    kTagCount
};

// Numbers scripts should not give but may.
inline const double kSpecials[] = {
    0.0 / 0.0, 1.0 / 0.0, -1.0 / 0.0, 1e39, -1e39, 1e9, -1e9, 2147483647.0, -2147483648.0, 2147483648.0,
    -2147483649.0, 4294967296.0, 1e300, -1e300, 0.5, -0.5, 1e-40, -1.0, 65536.0, 3.4e38,
};
inline constexpr int kSpecialCount = static_cast<int>(sizeof(kSpecials) / sizeof(kSpecials[0]));

// Texts scripts use: names of the library's own enemies and map enemies, maps and their anchors,
// message files, sound names, numeric texts and junk.
inline constexpr const char* kWords[] = {
    "WALKER", "WALKER_ZMOVE", "WALKER_GEN", "TOKEN", "ENE1", "ENE2", "ENE3", "ENE4", "ENE5", "RIE_NPC",
    "RIE_OBJ", "BOSS_RIE", "SETSU", "HORNET", "COVERED_CORE", "AMAVI", "field_a", "works_a", "enemy_a",
    "boss_a", "aw_h", "anc-rie", "", "sample_talk.txt", "t01_works.txt", "timeover.txt", "@enemy_dead_S",
    "nan", "inf", "-1e39", "0x7fffffff", "1e9", "-5", "nobody", "ACT_STAND",
};
inline constexpr int kWordCount = static_cast<int>(sizeof(kWords) / sizeof(kWords[0]));

// Builds inputs (for the seeder).
class Writer {
public:
    explicit Writer(uint8_t a_head) { m_bytes.push_back(static_cast<char>(a_head)); }
    Writer& call(int a_function, int a_argc)
    {
        m_bytes.push_back(static_cast<char>(a_function));
        m_bytes.push_back(static_cast<char>(a_argc));
        return *this;
    }
    Writer& call(const char* a_name, int a_argc)
    {
        for (int i = 0; i < kFunctionCount; ++i)
            if (std::string(kFunctions[i]) == a_name)
                return call(i, a_argc);
        return call(0, a_argc);
    }
    Writer& stage(int a_op, int a_argc) { return call(kStageBase + a_op, a_argc); }
    Writer& obj(int a_op, int a_argc) { return call(kObjBase + a_op, a_argc); }
    Writer& tag(Tag a_tag) { return put(a_tag); }
    Writer& small(int8_t a_value) { return put(kSmall).put(static_cast<uint8_t>(a_value)); }
    Writer& integer(int32_t a_value)
    {
        put(kInt);
        for (int i = 0; i < 4; ++i)
            put(static_cast<uint8_t>(static_cast<uint32_t>(a_value) >> (8 * i)));
        return *this;
    }
    Writer& special(int a_index) { return put(kSpecial).put(static_cast<uint8_t>(a_index)); }
    Writer& word(const char* a_word)
    {
        for (int i = 0; i < kWordCount; ++i)
            if (std::string(kWords[i]) == a_word)
                return put(kWord).put(static_cast<uint8_t>(i));
        return text(a_word);
    }
    Writer& text(const std::string& a_text)
    {
        put(kText).put(static_cast<uint8_t>(a_text.size()));
        m_bytes += a_text;
        return *this;
    }
    Writer& chara(uint8_t a_which) { return put(kChara).put(a_which); }
    const std::string& bytes() const { return m_bytes; }

private:
    Writer& put(uint8_t a_byte)
    {
        m_bytes.push_back(static_cast<char>(a_byte));
        return *this;
    }
    std::string m_bytes;
};

} // namespace stage_lua_calls
