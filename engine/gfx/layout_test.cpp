/*
 * Tests text layouts through their public state alone, without drawing: items are added, arranged
 * into rows and typed, then positions, glyph records and object ticks are read back. A layout
 * takes items only while m_locked is raised, so tests bracket their additions with an increment
 * and a decrement. arrange then sets positions and sizes, start_typing gives the glyphs their
 * start frames and colours, and each update plays one frame. Inline objects are played through a
 * global table of operations, which one test replaces with recording functions and another leaves
 * unset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/font.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/layout.h"
#include "engine/io/stream.h"
#include "tools/datakit/fm1_writer.h"

namespace {

using gfx_test::VideoFixture;

// Either pointer may be null, which gives the item no text of that sort. Both texts must end in
// zero, because fill passes a length of -1.
struct Word {
    const char16_t* body;
    const char16_t* ruby;
};

void fill(QLayout& a_layout, std::initializer_list<Word> a_words)
{
    // m_locked is a counter that add_word requires to be above 0; lowering it again afterwards
    // leaves the layout closed to additions.
    ++a_layout.m_locked;
    for (const Word& w : a_words)
        a_layout.add_word(w.body, -1, w.ruby, -1);
    --a_layout.m_locked;
}

// Every glyph record in typing order: body glyphs of each item, then its ruby glyphs.
std::vector<QLayoutGlyph*> glyphs(QLayout& a_layout)
{
    // The pointers lead into the items' own vectors, so a test can fetch them once and watch later
    // updates through them, but they dangle once the layout is cleared or destroyed.
    std::vector<QLayoutGlyph*> out;
    for (auto& item : a_layout.m_items) {
        // An object has a glyph record but no text, so the record is taken directly instead of
        // being counted by m_body_len. Other control items have both lengths at 0 and add nothing.
        if (item->m_kind == QLAYOUT_OBJECT) {
            out.push_back(&item->m_body_glyphs[0]);
            continue;
        }
        for (int32_t i = 0; i < item->m_body_len; ++i)
            out.push_back(&item->m_body_glyphs[i]);
        for (int32_t i = 0; i < item->m_ruby_len; ++i)
            out.push_back(&item->m_ruby_glyphs[i]);
    }
    return out;
}

// Control items take no typing slot: the colour and shake items before "c" leave its start at 4,
// right after "b" at 2. They only change the colour and flags of glyphs that follow, ruby
// included.
TEST(LayoutTyping, GlyphsStartTwoFramesApartWithRubyAfterItsBody)
{
    QLayout layout;
    layout.m_default_color = 0xFFFFFFFF;
    ++layout.m_locked;
    layout.add_word(u"ab", -1, nullptr, -1);
    layout.add_control(QLAYOUT_COLOR, 0xFF112233);
    layout.add_control(QLAYOUT_SHAKE_ON);
    layout.add_word(u"c", -1, u"x", -1);
    layout.add_control(QLAYOUT_COLOR_END);
    layout.add_control(QLAYOUT_LARGE_ON);
    layout.add_control(QLAYOUT_SHAKE_OFF);
    layout.add_word(u"d", -1, nullptr, -1);
    --layout.m_locked;
    layout.arrange(20, 20, 10, 10, 0, 0);
    // A stale frame number, to show that start_typing rewinds the layout to frame 0.
    layout.m_frame = 99;
    layout.start_typing();
    EXPECT_EQ(layout.m_frame, 0);

    const struct {
        int32_t start;
        uint32_t color;
        uint32_t flags;
    } want[] = {
        {0, 0x00FFFFFF, QLAYOUT_AXIS_Z},
        {2, 0x00FFFFFF, QLAYOUT_AXIS_Z},
        {4, 0x00112233, QLAYOUT_AXIS_Z | QLAYOUT_SHAKE},
        {6, 0x00112233, QLAYOUT_SHAKE}, // ruby: no axis bit
        {8, 0x00FFFFFF, QLAYOUT_AXIS_Z | QLAYOUT_LARGE},
    };
    const std::vector<QLayoutGlyph*> g = glyphs(layout);
    ASSERT_EQ(g.size(), std::size(want));
    for (size_t i = 0; i < g.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g[i]->m_start, want[i].start);
        EXPECT_EQ(g[i]->m_color, want[i].color);
        EXPECT_EQ(g[i]->m_flags, want[i].flags);
        // An elapsed count of -1 marks a glyph that update has not reached yet; the next test
        // relies on this to detect the first tick.
        EXPECT_EQ(g[i]->m_elapsed, -1);
        EXPECT_EQ(g[i]->m_scale, 1.0f);
    }
}

TEST(LayoutTyping, ALaterWordWaitsUntilTheEarlierOnesLastGlyphHasAppeared)
{
    QLayout layout;
    fill(layout, {{u"abc", nullptr}, {u"de", nullptr}});
    layout.arrange(20, 20, 10, 10, 0, 0);
    layout.start_typing();
    // Index 3 is "d", the first glyph of the second word.
    QLayoutGlyph* fourth = glyphs(layout)[3];
    ASSERT_EQ(fourth->m_start, 6);
    int32_t first_tick = -1;
    for (int32_t frame = 0; frame < 30 && first_tick < 0; ++frame) {
        EXPECT_TRUE(layout.update());
        if (fourth->m_elapsed != -1)
            first_tick = frame;
    }
    // "c" starts at frame 4 and needs 10 frames, so the second word is first reached at frame 14.
    // Start frames are not moved by the wait: "d" is then already 14 - 6 = 8 frames in and begins
    // partly faded.
    EXPECT_EQ(first_tick, 14);
    EXPECT_EQ(fourth->m_elapsed, 8);
    EXPECT_EQ(layout.m_frame, 15);
    // The last glyph starts at frame 8 and has appeared at frame 18.
    while (layout.m_frame < 18)
        EXPECT_TRUE(layout.update());
    EXPECT_FALSE(layout.update());
    EXPECT_EQ(glyphs(layout)[4]->m_color >> 24, 255u);
}

TEST(LayoutTyping, FadeAndScaleFollowTheElapsedFrames)
{
    QLayout layout;
    fill(layout, {{u"a", u"b"}});
    layout.arrange(20, 20, 10, 10, 0, 0);
    layout.start_typing();
    QLayoutGlyph* body = glyphs(layout)[0];
    QLayoutGlyph* ruby = glyphs(layout)[1]; // starts at frame 2
    // Alpha is elapsed x 255 / 10 rounded down, and body scale is elapsed / 10. At frame 3 the
    // body has 76 (76.5 cut) and scale 0.3, while the ruby, started at 2, has elapsed 1 and alpha
    // 25. Ruby only fades; its scale stays 1.
    const struct {
        int32_t frame;
        uint32_t body_alpha;
        float body_scale;
        uint32_t ruby_alpha;
        float ruby_scale;
    } steps[] = {
        {0, 0, 0.0f, 0, 1.0f},                           // ruby not started: untouched
        {1, 25, 0.1f, 0, 1.0f},  {2, 51, 0.2f, 0, 1.0f}, // ruby at elapsed 0: scale 1 at once, alpha 0
        {3, 76, 0.3f, 25, 1.0f}, {5, 127, 0.5f, 76, 1.0f}, {10, 255, 1.0f, 204, 1.0f}, {12, 255, 1.0f, 255, 1.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.frame);
        // update works from m_frame alone, not from earlier ticks, so frames can be skipped by
        // setting it. The advance made by update is overwritten on the next step.
        layout.m_frame = s.frame;
        layout.update();
        EXPECT_EQ(body->m_elapsed, s.frame);
        EXPECT_EQ(body->m_color >> 24, s.body_alpha);
        EXPECT_FLOAT_EQ(body->m_scale, s.body_scale);
        EXPECT_EQ(ruby->m_color >> 24, s.ruby_alpha);
        EXPECT_FLOAT_EQ(ruby->m_scale, s.ruby_scale);
        // The default colour was left at 0, so the fade must touch nothing but the alpha byte.
        EXPECT_EQ(body->m_color & 0xFFFFFF, 0u);
    }
}

TEST(LayoutArrange, RowsCellsAndSizes)
{
    QLayout layout;
    ++layout.m_locked;
    layout.add_word(u"ab", -1, u"xyz12", -1); // ruby wider than the body
    layout.add_control(QLAYOUT_COLOR, 0xFFFF0000);
    layout.add_word(u"c", -1, nullptr, -1);
    layout.add_control(QLAYOUT_BREAK);
    layout.add_control(QLAYOUT_COLOR_END); // a row holding only a control
    layout.add_control(QLAYOUT_BREAK);
    layout.add_word(u"de", -1, nullptr, -1);
    layout.add_control(QLAYOUT_BREAK); // a final break: one more, empty row
    --layout.m_locked;
    EXPECT_TRUE(layout.m_changed);
    layout.arrange(20, 24, 10, 12, 2, 0);
    EXPECT_FALSE(layout.m_changed);

    // An item's y is row top + row height - body cell height, so row 0 gives 0 + 36 - 24 = 12.
    // Words and colour items take the height of their row, while breaks have height 0. Spacing of
    // 2 widens body cells only, hence 22 against 10 for ruby.
    const struct {
        int32_t x, y, w, h;
    } want[] = {
        {0, 12, 50, 36},                                   // row 0: body 24 + ruby 12 high; max(2 x 22, 5 x 10)
        {50, 12, 0, 36}, {50, 12, 22, 36}, {72, 12, 0, 0}, // the break ends its row
        {0, 12, 0, 0},                                     // row 1: height 0, so y = top + 0 - 24
        {0, 12, 0, 0},   {0, 36, 44, 24},                  // row 2 at top 36
        {44, 36, 0, 0},
    };
    ASSERT_EQ(layout.m_items.size(), std::size(want));
    for (size_t i = 0; i < layout.m_items.size(); ++i) {
        SCOPED_TRACE(i);
        const QLayoutItem& item = *layout.m_items[i];
        EXPECT_EQ(item.m_x, want[i].x);
        EXPECT_EQ(item.m_y, want[i].y);
        EXPECT_EQ(item.m_width, want[i].w);
        EXPECT_EQ(item.m_height, want[i].h);
    }
    // The layout is as wide as its widest row: 50 + 22 in row 0.
    EXPECT_EQ(layout.m_width, 72);
    EXPECT_EQ(layout.m_height, 36 + 0 + 24 + 0);

    // A fixed line height: every row that high, empty rows too.
    layout.arrange(20, 24, 10, 12, 2, 30);
    EXPECT_EQ(layout.m_height, 4 * 30);
    // Item 6 is "de" in the third row, whose top is now 2 x 30.
    EXPECT_EQ(layout.m_items[6]->m_y, 60 + 30 - 24);
    EXPECT_EQ(layout.m_items[6]->m_height, 30);

    // An empty layout is one empty row.
    QLayout empty;
    empty.arrange(20, 24, 10, 12, 2, 0);
    EXPECT_EQ(empty.m_width, 0);
    EXPECT_EQ(empty.m_height, 0);
}

TEST(LayoutItems, LengthsCopiesAndClear)
{
    QLayout layout;
    ++layout.m_locked;
    const char16_t text[] = u"hello";
    layout.add_word(text, 3, nullptr, 0);
    // The null pointer wins over the stated length of 4, so nothing is read through it.
    layout.add_word(nullptr, 4, u"", -1); // a missing text has no characters
    layout.add_word(text, 0, text, -1);
    --layout.m_locked;
    ASSERT_EQ(layout.m_items.size(), 3u);
    EXPECT_EQ(layout.m_items[0]->m_body_len, 3);
    // Building the string from data() alone works only because the copy adds its own terminating
    // zero after the three characters.
    EXPECT_EQ(std::u16string(layout.m_items[0]->m_body.data()), u"hel");
    EXPECT_TRUE(layout.m_items[0]->m_ruby.empty());
    EXPECT_EQ(layout.m_items[1]->m_body_len, 0);
    EXPECT_TRUE(layout.m_items[1]->m_body.empty());
    EXPECT_EQ(layout.m_items[1]->m_body_glyphs.size(), 0u);
    EXPECT_EQ(layout.m_items[2]->m_body_len, 0);
    EXPECT_EQ(layout.m_items[2]->m_ruby_len, 5);
    EXPECT_EQ(layout.m_items[2]->m_ruby_glyphs.size(), 5u);

    // Values that differ from the defaults, so that a clear which reset them would show.
    layout.m_frame = 7;
    layout.m_width = 3;
    layout.clear();
    EXPECT_TRUE(layout.m_items.empty());
    EXPECT_EQ(layout.m_frame, 7);
    EXPECT_EQ(layout.m_width, 3);
}

TEST(LayoutItems, HasPrintable)
{
    // A space counts as printable, but 0x7F and 0x85 are control codes like the line feed. Ruby
    // alone is enough to make a word printable.
    const struct {
        const char16_t* body;
        const char16_t* ruby;
        bool want;
    } cases[] = {
        {u"\n", nullptr, false}, {u"\n\r\t", u"\n", false},     {u"a", nullptr, true},  {u"\n", u"か", true},
        {u" ", nullptr, true},   {u"\x7f\x85", nullptr, false}, {u"。", nullptr, true},
    };
    for (const auto& c : cases) {
        QLayout layout;
        fill(layout, {{c.body, c.ruby}});
        EXPECT_EQ(layout.has_printable(), c.want);
    }
    // Control items carry no characters, so a page made only of them has nothing printable.
    QLayout controls;
    ++controls.m_locked;
    controls.add_control(QLAYOUT_COLOR, 0xFFFFFFFF);
    controls.add_control(QLAYOUT_BREAK);
    --controls.m_locked;
    EXPECT_FALSE(controls.has_printable());
}

TEST(LayoutDeathTest, AddingWhileUnlockedStops)
{
    // The threadsafe style starts the test program anew for each death check and runs this test
    // again up to the checked statement, so the setup below takes effect in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gfx_test::quiet_message_boxes();
    QLayout layout;
    // The child must exit with code 1 and report both the method and the failed condition; the
    // parent's layout stays untouched.
    EXPECT_EXIT(layout.add_word(u"a", -1, nullptr, 0), ::testing::ExitedWithCode(1),
                "発生場所: QLayout::add_word\n.*評価式  : m_locked > 0\n");
    EXPECT_EXIT(layout.add_control(QLAYOUT_BREAK), ::testing::ExitedWithCode(1),
                "発生場所: QLayout::add_control\n.*評価式  : m_locked > 0\n");
}

// A counted object standing in for a frame player: its width, ticks and draws are recorded.
class FakePlayer : public QRef {
public:
    int32_t width = 30;
    int32_t ticks = 0;
    std::vector<std::pair<int32_t, int32_t>> draws;
};

// Points the global operations at FakePlayer for one scope. The functions cast without checking,
// so while it lives each object in a layout must be a FakePlayer. The destructor returns the table
// to its unset state, on which the last test depends.
struct ObjectOpsGuard {
    ObjectOpsGuard()
    {
        qlayout_object_ops.getwidth = [](QRef* o) { return static_cast<FakePlayer*>(o)->width; };
        qlayout_object_ops.step = [](QRef* o) { ++static_cast<FakePlayer*>(o)->ticks; };
        qlayout_object_ops.draw
            = [](QRef* o, int32_t x, int32_t y, int32_t) { static_cast<FakePlayer*>(o)->draws.emplace_back(x, y); };
    }
    ~ObjectOpsGuard() { qlayout_object_ops = QLayoutObjectOps{}; }
};

TEST(LayoutObjects, InlineObjectsTakeATypingSlotAndStepOnceStarted)
{
    ObjectOpsGuard ops;
    auto* player = new FakePlayer;
    QLayout layout;
    ++layout.m_locked;
    layout.add_control(QLAYOUT_OBJECT, 0, nullptr); // ignored
    layout.add_word(u"a", -1, nullptr, -1);
    layout.add_control(QLAYOUT_OBJECT, 0, player);
    --layout.m_locked;
    ASSERT_EQ(layout.m_items.size(), 2u);
    // One reference belongs to the test and one to the layout's item. clear drops the item's, so
    // the player survives until the test releases its own.
    EXPECT_EQ(player->refcount(), 2);

    layout.arrange(20, 20, 10, 10, 0, 0);
    // arrange does not ask the object for its width; start_typing does, through getwidth.
    EXPECT_EQ(layout.m_items[1]->m_width, 0);
    layout.start_typing();
    EXPECT_EQ(layout.m_items[1]->m_width, 30);
    const QLayoutGlyph& g = layout.m_items[1]->m_body_glyphs[0];
    EXPECT_EQ(g.m_start, 2);
    // An object's glyph is white with alpha 0 even though the layout's default colour is 0 here.
    EXPECT_EQ(g.m_color, 0x00FFFFFFu);
    EXPECT_EQ(g.m_flags, QLAYOUT_AXIS_Z);

    // Frames 0 .. 9 stop at the word; from frame 10 on the object is reached.
    for (int i = 0; i < 10; ++i)
        layout.update();
    EXPECT_EQ(player->ticks, 0);
    layout.update();
    layout.update();
    EXPECT_EQ(player->ticks, 2);
    // The last of the 12 updates ran at frame 11, and 11 - 2 = 9.
    EXPECT_EQ(g.m_elapsed, 9);

    layout.clear();
    EXPECT_EQ(player->refcount(), 1);
    player->release();
}

TEST(LayoutObjects, WithoutAnimationOperationsAnObjectHasNoWidthAndDoesNotStep)
{
    auto* player = new FakePlayer;
    QLayout layout;
    ++layout.m_locked;
    layout.add_control(QLAYOUT_OBJECT, 0, player);
    --layout.m_locked;
    layout.arrange(20, 20, 10, 10, 0, 0);
    layout.start_typing();
    EXPECT_EQ(layout.m_items[0]->m_width, 0);
    // The object is the first item and starts at frame 0, so no earlier word holds it back; the
    // ticks stay at 0 only because step is unset.
    for (int i = 0; i < 12; ++i)
        layout.update();
    EXPECT_EQ(player->ticks, 0);
    layout.clear();
    player->release();
}

} // namespace
