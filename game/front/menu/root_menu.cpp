/*
 * Builds the menu from a fixed table and turns a frame's keys into a cursor move or a choice. A
 * row's place in the table decides its result, index + 1, so reordering the table changes what the
 * caller receives.
 */
#include "game/front/menu/root_menu.h"

#include "game/core/params.h"

namespace {

struct RootRow {
    int32_t label;
    bool visible;
};

// The rows in order; the second is the edition's hidden entry.
constexpr RootRow kRootRows[] = {{0, true}, {48, false}, {2, true}, {23, true}, {3, true}};

} // namespace

tslCTitleRootMenu::tslCTitleRootMenu()
{
    const tslParamPair origin = tslSettings_GetPair("TitleMenuRootPos");
    m_x = static_cast<float>(origin.x);
    m_y = static_cast<float>(origin.y);
    for (const RootRow& row : kRootRows) {
        auto* item = new CDefMenuItem(row.label);
        // Set before LayoutRows, which has to know which rows take up height.
        item->m_visible = row.visible;
        add(item);
    }
    LayoutRows();
    select(0);
}

int32_t tslCTitleRootMenu::HandleInput(const QKeyState& a_keys)
{
    const int32_t vertical = tslMenu_Vertical(a_keys);
    if (vertical != 0) {
        tslMenu_PlaySound("@menu_cursor");
        MoveCursor(vertical);
        return 0;
    }
    if (tslMenu_Pressed(a_keys, 0)) {
        tslMenu_PlaySound("@menu_ok");
        // A cursor outside the list gives 0, though the sound has already played.
        if (m_cursor >= 0 && m_cursor < static_cast<int32_t>(m_items.size()))
            return m_cursor + 1;
    }
    return 0;
}
