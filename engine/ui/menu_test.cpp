/*
 * The tests drive the menu base through item and menu subclasses whose overrides write a line per
 * call into a shared journal, so a whole sequence of calls is checked by comparing lists of
 * strings. In the fixture the menu owns the items, and a second, borrowed list of pointers lets a
 * test steer their flags. The tests outside the fixture build their own objects, because they
 * compare the live count before and after destruction or expect the process to end.
 */
#include "engine/ui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call the base makes, in order, into one shared journal.
struct Journal {
    std::vector<std::string> lines;
};

class TestItem : public qui::MenuItem {
public:
    TestItem(Journal* a_journal, std::string a_name)
        : m_journal(a_journal),
          m_name(std::move(a_name))
    {
    }
    void can_focus(bool& a_ok) override
    {
        // Written before the refusal, so an item that says no still shows up as tried.
        m_journal->lines.push_back("test " + m_name);
        if (m_refuse)
            a_ok = false;
    }
    void on_focus() override { m_journal->lines.push_back("focus " + m_name); }
    void on_blur() override { m_journal->lines.push_back("blur " + m_name); }
    void apply() override { m_journal->lines.push_back("apply " + m_name); }
    void commit() override { m_journal->lines.push_back("commit " + m_name); }

    Journal* m_journal;
    std::string m_name;
    bool m_refuse = false;
};

class TestMenu : public qui::Menu {
public:
    explicit TestMenu(Journal* a_journal)
        : m_journal(a_journal)
    {
    }
    void on_select_changed() override { m_journal->lines.push_back("notify"); }
    Journal* m_journal;
};

struct MenuFixture : ::testing::Test {
    // Declared before menu and so destroyed after it: the menu and its items hold raw pointers to
    // the journal.
    Journal journal;
    TestMenu menu{&journal};
    // Borrowed pointers, valid only while the menu lives, since it deletes its items.
    std::vector<TestItem*> items;

    void add_items(int n)
    {
        for (int i = 0; i < n; ++i) {
            items.push_back(new TestItem(&journal, std::to_string(i)));
            // The index equals i only when the menu starts empty, so a test calls add_items at
            // most once.
            EXPECT_EQ(menu.add(items.back()), i);
        }
    }
};

TEST_F(MenuFixture, EmptyMenuFindsNothingEitherWay)
{
    EXPECT_EQ(menu.find_selectable(1), -1);
    EXPECT_EQ(menu.find_selectable(-1), -1);
    EXPECT_FALSE(menu.select(0));
    EXPECT_EQ(menu.m_cursor, -1);
}

TEST_F(MenuFixture, FindSelectableWrapsAndSkipsUnselectableItems)
{
    struct Case {
        int cursor;
        int direction;
        int skip; // index of an item made unselectable, or -1
        int want;
        const char* first_tried;
    };
    // In the row {0, -1, 2, 1} the backward search wraps from item 0 to item 2, is refused there
    // and settles on item 1.
    const Case cases[] = {
        {2, +1, -1, 0, "test 0"},  // wraps from the last item to the first
        {0, -1, -1, 2, "test 2"},  // wraps from the first item to the last
        {-1, +1, -1, 0, "test 0"}, // no cursor: forwards starts at the first item
        {-1, -1, -1, 2, "test 2"}, // no cursor: backwards starts at the last item
        {1, +1, 2, 0, "test 2"},   // the refused item is passed over
        {0, -1, 2, 1, "test 2"},   {1, +1, -1, 2, "test 2"},
    };
    add_items(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " direction " << c.direction);
        // The cases share the three items, so a refusal left over from one case would change the
        // result of the next.
        for (TestItem* item : items)
            item->m_refuse = false;
        if (c.skip >= 0)
            items[c.skip]->m_refuse = true;
        // Set directly, because select would add its own calls to the journal and does not accept
        // -1.
        menu.m_cursor = c.cursor;
        journal.lines.clear();
        EXPECT_EQ(menu.find_selectable(c.direction), c.want);
        // front() on an empty vector is undefined, so the test has to stop here if nothing was
        // tried.
        ASSERT_FALSE(journal.lines.empty());
        EXPECT_EQ(journal.lines.front(), c.first_tried);
    }
}

TEST_F(MenuFixture, NothingSelectableGivesMinusOneAfterEveryItemWasTried)
{
    add_items(3);
    items[0]->m_visible = false;
    items[1]->m_enabled = false;
    items[2]->m_refuse = true;
    // Going forwards from 1 the search tries 2, then 0, then 1, so the current item comes last.
    menu.m_cursor = 1;
    EXPECT_EQ(menu.find_selectable(1), -1);
    // can_focus sees every item, even the hidden and disabled ones, exactly once.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"test 2", "test 0", "test 1"}));
    // Hidden, disabled and refusing items are turned down alike, as are indices past either end,
    // and a failed select leaves the cursor where it was.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(menu.select(i));
    EXPECT_FALSE(menu.select(3));
    EXPECT_FALSE(menu.select(-1));
    EXPECT_EQ(menu.m_cursor, 1);
}

TEST_F(MenuFixture, SelectBlursNotifiesFocusesNotifies)
{
    add_items(2);
    ASSERT_TRUE(menu.select(0));
    // With the cursor still at -1 there is no item to blur, so the notification that follows a
    // blur is absent too.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"test 0", "focus 0", "notify"}));
    EXPECT_TRUE(items[0]->m_focused);

    journal.lines.clear();
    ASSERT_TRUE(menu.select(1));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"test 1", "blur 0", "notify", "focus 1", "notify"}));
    EXPECT_FALSE(items[0]->m_focused);
    EXPECT_TRUE(items[1]->m_focused);
    EXPECT_EQ(menu.m_cursor, 1);

    // The current item again: blurred and focused once more, with two notifications.
    journal.lines.clear();
    ASSERT_TRUE(menu.select(1));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"test 1", "blur 1", "notify", "focus 1", "notify"}));
    EXPECT_TRUE(items[1]->m_focused);
}

TEST_F(MenuFixture, ApplyAllThenCommitAllVisitEveryItemInOrder)
{
    add_items(3);
    items[1]->m_enabled = false; // applying does not care whether an item can be selected
    menu.apply_all();
    menu.commit_all();
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"apply 0", "apply 1", "apply 2", "commit 0", "commit 1", "commit 2"}));
}

TEST(Menu, DeletingAMenuDeletesItsItemsAndRestoresTheLiveCount)
{
    const int32_t before = qui_live_count;
    Journal journal;
    auto* menu = new TestMenu(&journal);
    for (int i = 0; i < 5; ++i)
        menu->add(new TestItem(&journal, std::to_string(i)));
    // Five items and the menu itself make six.
    EXPECT_EQ(qui_live_count, before + 6);
    delete menu;
    EXPECT_EQ(qui_live_count, before);
}

TEST(Menu, AnItemStillReferencedElsewhereOutlivesItsMenu)
{
    const int32_t before = qui_live_count;
    Journal journal;
    auto* shared = new TestItem(&journal, "shared");
    // One reference for the menu and one for this test; the menu's destruction takes away its own
    // and leaves 1.
    shared->m_refcount = 2;
    {
        TestMenu menu(&journal);
        menu.add(shared);
    }
    EXPECT_EQ(shared->m_refcount, 1);
    EXPECT_EQ(qui_live_count, before + 1);
    // The destructor ends the process for an item that still counts as referenced, so the count
    // must be 0 before a direct delete.
    shared->m_refcount = 0;
    delete shared;
    EXPECT_EQ(qui_live_count, before);
}

TEST(MenuDeathTest, DestroyingAReferencedItemStops)
{
    // This style runs the statement in a freshly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Journal journal;
            delete new TestItem(&journal, "x");
        },
        ::testing::ExitedWithCode(1), "qui::MenuItem::~MenuItem");
}

} // namespace
