// The parameter files of the stage params fuzz target and how each is used, shared by the target
// and its seeder: an input is a byte choosing the file, a byte choosing the frames played, then
// edits, each a byte choosing one of the file's keys (as its Lua text assigns them) and a value.
#pragma once

namespace stage_params {

// What is built once the file is served: the stage of a scene (with the objects given near its
// entry), the stage with its start screen, the stage's clear screen, the game-over screen, the
// title, or the title's idle demo.
enum Use { kStage, kStageStart, kStageClear, kGameover, kTitle, kDemo };

struct File {
    const char* name; // the Lua file as the game names it
    Use use;
    int scene;
    const char* objects;
};

inline constexpr File kFiles[] = {
    {"enemy01.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE1'/>"},
    {"enemy02.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE2'/>"},
    {"enemy03.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE3'/>"},
    {"enemy04.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE4'/>"},
    {"enemy10.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE4'/>"},
    {"enemy05.lua", kStage, 3, "<obj type='CHARA' x='300' y='300' name='ENE5'/>"},
    {"enemypart.lua", kStage, 3, "<obj type='CHARA' x='300' y='300' name='ENE5'/>"},
    {"enemy.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE1'/><obj type='CHARA' x='350' y='300' name='ENE2'/>"},
    {"enemy_spinner.lua", kStage, 0, "<obj type='SPINNER' x='300' y='300'/>"},
    {"enemy_windmill.lua", kStage, 0, "<obj type='WINDMILL' x='300' y='300'/>"},
    {"enemy22.lua", kStage, 0, "<obj type='COVERED_CORE' x='300' y='300'/>"},
    {"slime.lua", kStage, 0, "<obj type='SLIME' x='300' y='300'/>"},
    {"trooper.lua", kStage, 0, "<obj type='TROOPER' x='300' y='300'/>"},
    {"enemy_folmyne_token.lua", kStage, 3, "<obj type='CHARA' x='400' y='300' name='BOSS_FOLMYNE'/>"},
    {"nao.lua", kStage, 0, ""},
    {"rie.lua", kStage, 0, "<obj type='CHARA' x='250' y='300' name='RIE_NPC'/>"},
    {"shot.lua", kStage, 0, ""},
    {"muzpos.lua", kStage, 0, ""},
    {"command.lua", kStage, 0, ""},
    {"vib.lua", kStage, 0, ""},
    {"effect.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE1'/>"},
    {"slash.lua", kStage, 0, ""},
    {"cutin.lua", kStage, 0, ""},
    {"stage.lua", kStage, 0, ""},
    {"camera.lua", kStage, 1, ""},
    {"gauge.lua", kStage, 3, "<obj type='CHARA' x='400' y='300' name='ENE5'/>"},
    {"item.lua", kStage, 0, "<obj type='ITEM' x='200' y='380' id='150'/><obj type='CHARA' x='300' y='300' name='ENE1'/>"},
    {"message.lua", kStage, 0, ""},
    {"sound.lua", kStage, 0, ""},
    {"settings.lua", kStage, 0, "<obj type='CHARA' x='300' y='300' name='ENE1'/>"},
    {"stagestart.lua", kStageStart, 0, ""},
    {"stageclear.lua", kStageClear, 0, ""},
    {"gameover.lua", kGameover, 0, ""},
    {"title.lua", kTitle, 0, ""},
    {"demo.lua", kDemo, 0, ""},
};
inline constexpr int kFileCount = static_cast<int>(sizeof(kFiles) / sizeof(kFiles[0]));

// Value tags (modulo kTagCount) and their payloads.
enum Tag : unsigned char {
    kSpecial, // 1 byte: one of kSpecials (Lua text)
    kSmall,   // 1 byte: a signed integer
    kInt,     // 4 bytes
    kDouble,  // 8 bytes
    kText,    // 1 byte length (at most 24), then the bytes, as a Lua string
    kList,    // 1 byte count (at most 8), then that many values
    kOther,   // 1 byte: the value of another key of the file
    kTagCount
};

// Values no data file should hold but may: not numbers, beyond any int or float, of other types.
inline constexpr const char* kSpecials[] = {
    "0/0", "1/0", "-1/0", "1e39", "-1e39", "2^31", "-2^31 - 1", "2^53", "2000000000", "-2000000000", "2147483647",
    "-1", "0", "nil", "true", "false", "{}", "\"\"", "\"nan\"", "\"1e39\"", "\"-5\"", "{0/0, 0/0}",
    "{1e39, -1e39, 0/0, 1}", "{-2000000000, 2000000000, 0, 0}", "{\"a\", \"b\"}", "function() end",
    "{x = 1, y = 2}", "1e-45", "-0.5", "65536",
};
inline constexpr int kSpecialCount = static_cast<int>(sizeof(kSpecials) / sizeof(kSpecials[0]));

} // namespace stage_params
