// Event boxes: named sensor rectangles of the map that act when the player meets their trigger,
// mostly by starting a call in the stage script; boxes arm and fire each other by name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/app/app.h"
#include "game/core/chara.h"

// What firing a box does.
enum : int32_t {
    TSL_EVENT_NOTHING = 0,
    TSL_EVENT_MSG_SYNC = 1,     // "msg_sync(arg1, arg2)" as a held script thread
    TSL_EVENT_MSG_ASYNC = 2,    // "msg_async(arg1, arg2)"
    TSL_EVENT_CALL = 3,         // "arg2(arg3, arg4, arg5)"
    TSL_EVENT_MAP_CHANGE = 4,   // to map arg1 at anchor arg2
    TSL_EVENT_MSG_ASYNC2 = 5,   // "msg_async2(arg1, arg2)"
    TSL_EVENT_SPAWN = 6,        // the usergroups listed in arg1, while fewer than arg2 of the first live
    TSL_EVENT_KILL_KINDS = 7,   // kills the characters of the kind ids listed in arg1
    TSL_EVENT_STRIKE_KINDS = 8, // a lethal hit to the characters of the kind ids listed in arg1
    TSL_EVENT_KILL_BOX = 9,     // kills the event box named arg2
    TSL_EVENT_JUMP_SIGN = 10,   // starts the jump sign
    TSL_EVENT_GO_SIGN = 11,     // shows the go sign with arg1 as its delay
    TSL_EVENT_ENABLE_BOX = 12,  // switches on the event box named arg2
};

class tslCEventBox : public tslCChara {
public:
    // a_world in world units; a_args the argument texts (the first five count).
    tslCEventBox(const QRect& a_world, int32_t a_action, const std::vector<std::string>& a_args,
                 int32_t a_repeat, int32_t a_delay, int32_t a_trigger, int32_t a_lag, bool a_impassable,
                 const std::string& a_name, const std::string& a_link, int32_t a_muki);
    ~tslCEventBox() override;

    void Step() override;
    // The sensor box (kind 3, index 0) while switched on, resting no longer and with no firing due.
    int32_t GetBox(QRect* a_rect, int32_t a_kind, int32_t a_index) override;
    void OnContact(tslCChara* a_other, tslContactRecord* a_contact, bool* a_retire, bool* a_stop_other) override;

    // Performs the action; after a success spends a repeat, starts the rest (or ends the box after
    // its last firing) and triggers the linked boxes.
    void Fire();
    // Arms the box: with a lag the firing waits that many frames, else it fires at once.
    void Start();
    // Whether the trigger holds for the meeting character (null on the box's own step test).
    bool TriggerHolds(tslCChara* a_other, const tslContactRecord* a_contact);
    // No rest left and no firing pending.
    bool CanStart() const { return m_wait <= 0 && m_lagCounter < 0; }

    std::string m_name;
    std::string m_link;
    int32_t m_muki = 0;
    int32_t m_action = 0;
    QRect m_box{};
    std::string m_args[5];
    uint8_t m_enabled = 1;
    int32_t m_repeat = 0;
    int32_t m_delay = 0;
    int32_t m_wait = 0;
    int32_t m_lagCounter = -1;
    int32_t m_lag = 0;
    int32_t m_idle = 0;
    int32_t m_trigger = 0;

private:
    bool Perform();
};

// The first event box whose name equals a_name without regard to case, or null.
tslCEventBox* tslEventBox_FindByName(const std::string& a_name);
// Triggers the event boxes named in a list separated by commas or blanks: a box with a lag is
// armed, any other fires at once; a box already firing in the current chain of links is skipped.
void tslEventBox_TriggerList(const std::string& a_list);
// Switches the report of a link naming a box that is already firing back on; it is reported
// once per program run (tests).
void tslEventBox_ResetReportSwitch();
// Reads up to 8 integers separated by commas or blanks (decimal, 0x hexadecimal, leading 0
// octal; a token that is not wholly a number reads 0); the count read.
int32_t tslEventBox_ParseIntList(const std::string& a_text, int32_t* a_out);
// Shows the stage's go sign for player 1, pointing the map's way.
void tslStage_ShowGoSign(int32_t a_n);
