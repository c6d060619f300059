// The stage select: one row for every stage of the stage sequence's "menu" that the player's
// progress has unlocked, then the back row. It reports the scene id to start from.
#pragma once

#include <cstdint>

#include "game/front/menu/menu.h"

// A stage row: the stage label, then the scene's name in glyphs.
class CStageMenuItem : public tslCTitleMenuItem {
public:
    // The name is kept to 31 bytes, cut before a double-byte character that would not fit.
    CStageMenuItem(int32_t a_scene_id, int32_t a_level, const char* a_name);
    void Draw() override;

    int32_t m_sceneId;
    int32_t m_level;
    char m_name[32] = {};
};

class tslCStageSelectMenu : public tslCMenu {
public:
    // Places the menu at "TitleMenuStageSelPos" and lists every "menuitem" of the sequence's
    // "menu" whose scene's level is at most the cleared level (game flag 10) + 1, then the back
    // row. A sequence without "menu" gives the back row alone.
    tslCStageSelectMenu();

    // One frame of input: up and down move the cursor (1); OK applies every row and gives 2 with
    // the chosen scene id set, or 3 on the back row; cancel cancels every row and gives 3; else 0.
    int32_t HandleInput(const QKeyState& a_keys);

    int32_t m_back = -1;   // index of the back row
    int32_t m_sceneId = 0; // the scene chosen by OK
};

// a_name cut to at most a_size - 1 bytes without splitting a code page 932 character, into
// a_out (a_size bytes, terminated).
void tslStageSelect_CopyName(char* a_out, int32_t a_size, const char* a_name);
