// The character documents of the character document fuzz target and the map object that makes
// each character, shared by the target and its seeder. An input is a byte choosing the document,
// a byte choosing the frames played, then edits of its attribute values (see fuzz.cpp).
#pragma once

namespace stage_jml {

struct Doc {
    const char* name; // the cooked document
    int scene;
    const char* objects; // what makes its character near the entry; none for the player
};

inline constexpr Doc kDocs[] = {
    {"nao.xmlbin", 0, ""},
    {"rie.xmlbin", 0, "<obj type='CHARA' x='250' y='300' name='RIE_NPC'/>"},
    {"hornet.xmlbin", 0, "<obj type='HORNET' x='300' y='300'/>"},
    {"slime.xmlbin", 0, "<obj type='SLIME' x='300' y='300'/>"},
    {"trooper.xmlbin", 0, "<obj type='TROOPER' x='300' y='300'/>"},
    {"chalazi.xmlbin", 0, "<obj type='CHALAZI' x='300' y='300'/>"},
    {"folpam.xmlbin", 0, "<obj type='FOLPAM' x='300' y='300'/>"},
    {"amavi.xmlbin", 0, "<obj type='CHARA' x='300' y='300' name='AMAVI'/>"},
    {"setsu.xmlbin", 3, "<obj type='CHARA' x='400' y='300' name='SETSU_BOSS'/>"},
    {"kou.xmlbin", 3, "<obj type='CHARA' x='400' y='300' name='KOUSEI_BOSS'/>"},
    {"matsuri.xmlbin", 3, "<obj type='CHARA' x='400' y='300' name='MATSU_BOSS'/>"},
    {"tou.xmlbin", 3, "<obj type='CHARA' x='400' y='300' name='TOUYA_BOSS'/>"},
};
inline constexpr int kDocCount = static_cast<int>(sizeof(kDocs) / sizeof(kDocs[0]));

// An edit: an op byte; op % 4 == 3 adds an attribute (a byte choosing the frame, a byte choosing
// the key of kFrameKeys), else a 16-bit little-endian number chooses an existing attribute. Then
// the value: a tag byte (modulo kTagCount) and its payload.
inline constexpr const char* kFrameKeys[] = {
    "acc", "vec", "call0", "call1", "callonce0", "callonce1", "floating", "interruptable", "muteki", "se", "se2",
};
inline constexpr int kFrameKeyCount = static_cast<int>(sizeof(kFrameKeys) / sizeof(kFrameKeys[0]));

enum Tag : unsigned char {
    kSpecial, // 1 byte: one of kSpecials
    kSmall,   // 1 byte: a signed integer
    kInt,     // 4 bytes
    kFloat,   // 4 bytes
    kText,    // 1 byte length (at most 24), then the bytes
    kPair,    // two specials: "a,b"
    kLonger,  // the original value with a byte's digits appended
    kEmpty,
    kTagCount
};

inline constexpr const char* kSpecials[] = {
    "nan", "inf", "-inf", "1e39", "-1e39", "2147483647", "-2147483648", "2147483648", "4294967296",
    "99999999999", "-1", "0", "0x7fffffff", "1e-45", "abc", "1,", ",", "0,nan", "1e39,1e39", "nan,nan",
    "-2147483648,2147483647", "MAIN", "GNPowder", "@enemy_dead_S", "3.5", "-0.5",
};
inline constexpr int kSpecialCount = static_cast<int>(sizeof(kSpecials) / sizeof(kSpecials[0]));

} // namespace stage_jml
