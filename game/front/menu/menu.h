// The menus of the title and of the pause screen's option page: a menu of rows that slide in
// from the right one after another, fade, slide out to the left, with a blinking cursor beside
// the selected row and a heading image. Every menu image is a page of the shared animation
// "title_tex01.edg" (layer 0 the label, layer 1 its highlight); timings and offsets come from
// "title.lua".
#pragma once

#include <cstdint>

#include "engine/anim/tween.h"
#include "engine/ui/menu.h"

class QLua;
struct QKeyState;

// A row. The engine's slots forward to the row's own operations: apply to Apply, commit to
// Cancel.
class tslCTitleMenuItem : public qui::MenuItem {
public:
    tslCTitleMenuItem() = default;

    void step() override { Step(); }
    void draw() override { Draw(); }
    void apply() override { Apply(); }
    void commit() override { Cancel(); }

    // Counts the appear delay down; once it is spent, steps the alpha and x tweens and copies
    // their values into m_alpha and m_x.
    virtual void Step();
    virtual void Draw() {}
    virtual void Apply() {}
    virtual void Cancel() {}
    // Right and left on the row. Rows without a value keep them empty: the input still plays
    // the cursor sound and reports a change.
    virtual void Increment() {}
    virtual void Decrement() {}

    int32_t m_alpha = 255;    // 0..255, copied from the alpha tween
    int32_t m_rowHeight = 0;  // 0: the menu's "titlemenu_rowheight"
    float m_x = 0.0f;         // horizontal slide offset inside the menu
    float m_y = 0.0f;         // top of the row inside the menu (set by the layout)
    QTweenI m_alphaTween;
    QTweenF m_xTween;
    int32_t m_appearDelay = 0; // frames the row waits before its tweens move
};

// A row that shows one label.
class CDefMenuItem : public tslCTitleMenuItem {
public:
    explicit CDefMenuItem(int32_t a_label)
        : m_label(a_label)
    {
    }
    void Draw() override;

    int32_t m_label;
};

class tslCMenu : public qui::Menu {
public:
    // Takes a reference on the menu cursor and on "title.lua", reads the four times.
    tslCMenu();
    ~tslCMenu() override;

    void draw() override { Draw(); }
    // Pops the world matrix that Draw pushed (the caller draws the rows in between).
    void draw_end() override;
    void step() override { Step(); }
    void open() override { Open(); }
    void close() override { Close(); }

    // Pushes the world matrix translated to the menu's origin, draws the cursor and the heading.
    virtual void Draw();
    // Counts a frame and steps the menu's alpha; the owner steps the rows.
    virtual void Step();
    virtual void Open();
    virtual void Close();
    // The rows leave to the left, the last first, while a sub-menu opens; ShowRows brings them
    // back.
    void HideRows();
    void ShowRows();
    // Places the visible rows one under the other from y 0, each at x 500, and sets the height.
    void LayoutRows();
    // The row at an index, or null.
    tslCTitleMenuItem* Row(int32_t a_index) const;
    // Moves the cursor to the next selectable row in a_direction (wrapping) and selects it;
    // nothing changes when no row can take the cursor.
    void MoveCursor(int32_t a_direction);

    QLua* m_script = nullptr;
    int32_t m_openTime = 0;
    int32_t m_closeTime = 0;
    int32_t m_showTime = 0;
    int32_t m_hideTime = 0;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int32_t m_frame = 0;     // +1 per Step; drives the cursor's blinking
    float m_height = 0.0f;   // the sum of the row heights
    QTweenI m_alpha;         // the whole menu's alpha, 0..255
    int32_t m_subject = -1;  // the heading's label id; -1 for none
};

// "title.lua" as the menus read it: run once through the script cache; an empty script (every
// read fails and reports) when it cannot be run. The caller takes a reference.
QLua* tslMenu_TitleScript();

// The label, glyph and string drawers. Each draws at (a_x, a_y) with the row's alpha, additively,
// layer 1 of the page too while the row is focused; a label is greyed while its row cannot take
// the cursor. A missing page or layer draws nothing.
void tslMenu_DrawLabel(tslCTitleMenuItem& a_row, int32_t a_label, float a_x, float a_y);
void tslMenu_DrawGlyph(tslCTitleMenuItem& a_row, char a_char, float a_x, float a_y);
void tslMenu_DrawString(tslCTitleMenuItem& a_row, const char* a_text, float a_x, float a_y);

// The input convention: a press counts on the frame its hold counter is exactly 1 (-1 for up
// and left); holding repeats nothing.
int32_t tslMenu_Vertical(const QKeyState& a_keys);   // -1 up, +1 down, 0
int32_t tslMenu_Horizontal(const QKeyState& a_keys); // -1 left, +1 right, 0
bool tslMenu_Pressed(const QKeyState& a_keys, int32_t a_button);
// Queues a menu sound ("@menu_cursor", "@menu_ok", "@menu_cancel") for the next frame.
void tslMenu_PlaySound(const char* a_name);
