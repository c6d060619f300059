// Bases for list menus: a menu owns an ordered list of items and a cursor. Items say whether
// they can take the cursor and are told when they gain or lose it; the menu steps the cursor
// with wrap-around and asks every item to apply and then commit its value. Drawing, input and
// animation belong to the derived classes, so every virtual operation of both bases is empty.
#pragma once

#include <cstdint>
#include <vector>

// Menus and items alive now: raised by every construction, lowered by every destruction.
extern int32_t qui_live_count;

namespace qui {

// A menu entry. Not a QRef: it keeps its own count, and the owning menu drops the reference
// the item was created with.
class MenuItem {
public:
    MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    // Destroying an item that is still referenced is an internal error.
    virtual ~MenuItem();

    virtual void step() {}
    virtual void draw() {}
    // Receives whether the item is visible and enabled; a derived item may change the answer.
    virtual void can_focus(bool& a_ok) {}
    virtual void on_focus() {}
    virtual void on_blur() {}
    virtual void apply() {}
    virtual void commit() {}

    // Visible, enabled, and accepted by can_focus.
    bool is_selectable();

    bool m_enabled = true;
    bool m_visible = true;
    bool m_focused = false;
    int32_t m_refcount = 1;
};

class Menu {
public:
    Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    // Drops one reference of every item; items left unreferenced are deleted.
    virtual ~Menu();

    virtual void draw() {}
    virtual void draw_end() {}
    virtual void step() {}
    virtual void reserved() {}
    virtual void on_select_changed() {}
    virtual void open() {}
    virtual void close() {}

    // Appends the item, taking over its creation reference; returns its index.
    int32_t add(MenuItem* a_item);
    // The next selectable item from the cursor in a_direction (+1 or -1), wrapping around;
    // -1 when none can take the cursor.
    int32_t find_selectable(int32_t a_direction);
    // Moves the cursor to a_index; false (nothing changes) when the index is out of range or
    // the item cannot take the cursor.
    bool select(int32_t a_index);
    void apply_all();
    void commit_all();

    std::vector<MenuItem*> m_items;
    int32_t m_cursor = -1;
};

} // namespace qui
