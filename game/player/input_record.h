// The players' input records: what a playable character obeys instead of the pads. Player 1's
// record is filled from the frame's input, player 2's by the partner follow controller; the
// neutral record never changes. Until command recognition is built a record only carries its
// key state.
#pragma once

#include <cstdint>

#include "engine/input/keystate.h"

struct tslInputRecord {
    int32_t matchedCommand = 0;   // the command completed in this frame, 0 when none
    int32_t matchedDirection = 0; // the facing recorded with its first input
    QKeyState key{};              // the key state the character treats as its pad
};

// Player 1's and player 2's records.
extern tslInputRecord g_inputRecords[2];
// The record that never changes.
extern tslInputRecord g_neutralInput;

// Loads "command.lua" into a record (nothing until command recognition exists).
void tslInputCommands_Load(tslInputRecord* a_record);
// Records one frame of the record's key state with the character's facing (nothing until
// command recognition exists; the matched command stays 0).
void tslInputRecord_Record(tslInputRecord* a_record, int32_t a_facing);
