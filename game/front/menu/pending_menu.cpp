/*
 * Gives the menus the base methods and helper calls they are built on, with no drawing, sound or
 * layout behind them. The key queries report no input, so a HandleInput built on them falls
 * through to its final 0. Row is the one function here that looks at the menu's state.
 */
#include "game/front/menu/menu.h"
#include "game/front/menu/menu_cursor.h"

// Stand-ins until the menu framework exists: menus and rows hold their fields and do nothing.
void tslCTitleMenuItem::Step() {}
void CDefMenuItem::Draw() {}
tslCMenu::tslCMenu() = default;
tslCMenu::~tslCMenu() = default;
void tslCMenu::draw_end() {}
void tslCMenu::Draw() {}
void tslCMenu::Step() {}
void tslCMenu::Open() {}
void tslCMenu::Close() {}
void tslCMenu::HideRows() {}
void tslCMenu::ShowRows() {}
void tslCMenu::LayoutRows() {}
// Gives null for an index outside the list. The downcast is unchecked, so whatever is added to a
// menu must be a tslCTitleMenuItem.
tslCTitleMenuItem* tslCMenu::Row(int32_t a_index) const
{
    if (a_index < 0 || a_index >= static_cast<int32_t>(m_items.size()))
        return nullptr;
    return static_cast<tslCTitleMenuItem*>(m_items[a_index]);
}
void tslCMenu::MoveCursor(int32_t) {}
QLua* tslMenu_TitleScript()
{
    return nullptr;
}
void tslMenu_DrawLabel(tslCTitleMenuItem&, int32_t, float, float) {}
void tslMenu_DrawGlyph(tslCTitleMenuItem&, char, float, float) {}
void tslMenu_DrawString(tslCTitleMenuItem&, const char*, float, float) {}
int32_t tslMenu_Vertical(const QKeyState&)
{
    return 0;
}
int32_t tslMenu_Horizontal(const QKeyState&)
{
    return 0;
}
bool tslMenu_Pressed(const QKeyState&, int32_t)
{
    return false;
}
void tslMenu_PlaySound(const char*) {}
void tslMenuCursor_Acquire() {}
void tslMenuCursor_Release() {}
void tslMenuCursor_Draw(int32_t, int32_t, int32_t) {}
