// The players' input records: what a playable character obeys instead of the pads. Each record
// holds a command recogniser (the special input completed in this frame and the way it was made)
// and the key state the character treats as its pad. Player 1's key state comes from the frame's
// input, player 2's from the partner follow controller; the neutral record never changes.
#pragma once

#include <cstdint>

#include "engine/input/command.h"
#include "engine/input/keystate.h"

struct lua_State;
class tslCChara;

// Ids of the commands "command.lua" defines, registered into player 1's record.
enum tslCommandId : uint32_t {
    kCommandRollFront = 1, // "NaoRollFront"
    kCommandRollBack = 2,  // "NaoRollBack"
    kCommandWake = 3,      // "NaoWake"
    kCommandSlash = 4,     // "NaoSlash"
    kCommandThrow = 5,     // "NaoThrow"
};

struct tslInputRecord {
    // Matched command and direction, a history of 30 frames, the registered commands, the frame
    // counter and the recent input events.
    QCommandRecognizer commands{30};
    QKeyState key{}; // the key state the character treats as its pad

    // The command completed in this frame, 0 when none.
    int32_t matchedCommand() const { return commands.recognized(); }
    // The facing (+1 or -1) recorded with the matched command's first input.
    int32_t matchedDirection() const { return commands.recognized_facing(); }
};

// Player 1's and player 2's records.
extern tslInputRecord g_inputRecords[2];
// The record that never changes: no commands, key state all zero.
extern tslInputRecord g_neutralInput;

// Runs "command.lua" and registers its five command tables into the record, in the order
// "NaoWake", "NaoRollFront", "NaoRollBack", "NaoSlash", "NaoThrow" (the first completed wins).
void tslInputCommands_Load(tslInputRecord* a_record);
// Registers the global table a_name of a_ls ({keys, window in frames, lenient}) as command a_id.
// A missing table or element has been reported and gives an empty key text or a zero.
void tslInputCommands_RegisterOne(lua_State* a_ls, const char* a_name, tslInputRecord* a_record, uint32_t a_id);
// Records one frame of the record's key state with the character's facing (+1 right, -1 left).
void tslInputRecord_Record(tslInputRecord* a_record, int32_t a_facing);
// The record a pad-driven character obeys: the neutral one while its life (a_life) is 0 or less
// or the stage holds the player's keys (key lock, event or cut-in hold); otherwise player 1's for
// g_player, player 2's for g_partner and the neutral one for anyone else.
tslInputRecord* tslInputRecord_Select(const tslCChara* a_character, int32_t a_life);
