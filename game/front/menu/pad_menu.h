// The pad configuration menu: three rows that bind the configurable actions to pad buttons, a
// row choosing the pad picture the game shows, and the back row that stores the choices.
#pragma once

#include <cstdint>

#include "game/front/menu/menu.h"

// A binding row: while it has the cursor, the first pad button pressed this frame becomes its
// button. Left and right do nothing to it.
class tslCKeyConfigMenuItem : public tslCTitleMenuItem {
public:
    // Starts from the key table's entry for the action.
    tslCKeyConfigMenuItem(int32_t a_action, int32_t a_label, int32_t a_value_xoff);

    void Step() override;
    // The label, then the button number (button + 1) in glyphs at the value offset.
    void Draw() override;
    // Writes the button into the key table's entry for the action.
    void Apply() override;

    int32_t m_button;
    int32_t m_action;
    int32_t m_label;
    int32_t m_valueXOff;
};

// The pad picture row: -1 for none, 0 to 2 a picture; right and left cycle through them.
class CPadImageMenuItem : public tslCTitleMenuItem {
public:
    // Starts from game flag 19.
    CPadImageMenuItem();

    void Draw() override;
    // Writes the value into game flag 19.
    void Apply() override;
    void Increment() override;
    void Decrement() override;

    int32_t m_value;
};

class tslCPadMenu : public tslCMenu {
public:
    // Places the menu at "TitleMenuPadSelPos" with the three binding rows, the picture row and
    // the back row; selects row 0.
    tslCPadMenu();

    // One frame of input: up and down move the cursor (1); left and right change the row under
    // the cursor (1); OK on the back row applies every row and gives 2; else 0. There is no
    // cancel: the cancel button binds like any other on a binding row.
    int32_t HandleInput(const QKeyState& a_keys);

    int32_t m_back = -1; // index of the back row
};
