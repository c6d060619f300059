/*
 * Moves a menu's cursor over its items and manages how long those items live. find_selectable()
 * merely proposes an index; select() checks the item again, then moves the cursor and calls the
 * blur, focus and change hooks in order. Menus and items share qui_live_count, and an item's
 * m_refcount decides whether the menu's destructor deletes it.
 */
#include "engine/ui/menu.h"

#include "engine/app/log.h"

int32_t qui_live_count = 0;

namespace qui {

MenuItem::MenuItem()
{
    ++qui_live_count;
}

MenuItem::~MenuItem()
{
    if (m_refcount > 0)
        qassert_fail("qui::MenuItem::~MenuItem", "0", __LINE__, "%s", "");
    --qui_live_count;
}

bool MenuItem::is_selectable()
{
    bool ok = m_visible && m_enabled;
    can_focus(ok);
    return ok;
}

Menu::Menu()
{
    ++qui_live_count;
}

Menu::~Menu()
{
    for (MenuItem* item : m_items) {
        if (item && --item->m_refcount == 0)
            delete item;
    }
    --qui_live_count;
}

int32_t Menu::add(MenuItem* a_item)
{
    m_items.push_back(a_item);
    return static_cast<int32_t>(m_items.size()) - 1;
}

int32_t Menu::find_selectable(int32_t a_direction)
{
    int32_t start = m_cursor;
    // With no cursor, direction +1 starts from -1 and tries index 0 first, while -1 starts from 0
    // and tries the last index, n - 1, first.
    if (start == -1)
        start = a_direction > 0 ? -1 : 0;
    const int32_t n = static_cast<int32_t>(m_items.size());
    if (n < 1)
        return -1;
    // With a cursor set, the n-th try comes back to its own item, so a lone selectable item is
    // found again.
    for (int32_t tries = 1; tries <= n; ++tries) {
        // The sum stays positive for a cursor inside the list and a unit direction; the
        // remainder is normalised anyway so any direction wraps correctly.
        int32_t candidate = (n + start + tries * a_direction) % n;
        if (candidate < 0)
            candidate += n;
        MenuItem* item = m_items[candidate];
        if (item && item->is_selectable())
            return candidate;
    }
    return -1;
}

bool Menu::select(int32_t a_index)
{
    const int32_t n = static_cast<int32_t>(m_items.size());
    if (a_index < 0 || a_index >= n)
        return false;
    MenuItem* item = m_items[a_index];
    if (!item || !item->is_selectable())
        return false;
    if (m_cursor != -1) {
        if (m_cursor >= 0 && m_cursor < n) {
            MenuItem* old = m_items[m_cursor];
            if (old && old->m_focused) {
                old->on_blur();
                old->m_focused = false;
            }
        }
        // Runs while m_cursor still holds the old index; the call below runs with the new one.
        // With no old cursor, only the later call is made.
        on_select_changed();
    }
    m_cursor = a_index;
    if (!item->m_focused) {
        item->on_focus();
        item->m_focused = true;
    }
    on_select_changed();
    return true;
}

void Menu::apply_all()
{
    for (MenuItem* item : m_items)
        if (item)
            item->apply();
}

void Menu::commit_all()
{
    for (MenuItem* item : m_items)
        if (item)
            item->commit();
}

} // namespace qui
