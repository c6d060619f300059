// The title's root menu: new game, a row this edition hides, options, pad configuration and
// quit. It has no heading and no cancel.
#pragma once

#include <cstdint>

#include "game/front/menu/menu.h"

class tslCTitleRootMenu : public tslCMenu {
public:
    // Places the menu at "TitleMenuRootPos", adds the five rows (row 1 hidden), lays them out and
    // selects row 0.
    tslCTitleRootMenu();

    // One frame of input: up and down move the cursor (result 0); OK gives the row under the
    // cursor + 1 (1 new game, 2 the hidden row, 3 options, 4 pad configuration, 5 quit); else 0.
    int32_t HandleInput(const QKeyState& a_keys);
};
