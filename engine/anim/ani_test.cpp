// Page animations read back from the data kit's writers, their refusals, and the page player's
// loops, leave-loop jumps, wrap and page-start ticks.
#include <gtest/gtest.h>

#include "engine/anim/ani.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/io/stream.h"
#include "tools/datakit/anim_writer.h"

namespace {

// The caller owns the stream and releases it.
QMemoryStream* stream_of(const std::vector<uint8_t>& a_bytes)
{
    return QMemoryStream::create_from_buffer("test.ani", a_bytes.data(), static_cast<int32_t>(a_bytes.size()));
}

// Delay 1 makes each page's wait 0, so every step() changes the page. The one loop section covers
// pages 2 to 4, and the pages have no layers unless a test adds some.
datakit::AniDoc six_pages()
{
    datakit::AniDoc doc;
    doc.origin_x = 12;
    doc.origin_y = -3;
    doc.facing = 1;
    doc.loop_count = 1;
    doc.loops[0] = {2, 3};
    doc.extra = {5, 6, 7, 8};
    for (int p = 0; p < 6; ++p) {
        datakit::AniPage page;
        page.delay = 1;
        page.name = "p" + std::to_string(p);
        doc.pages.push_back(page);
    }
    return doc;
}

// The stream is released as soon as loading ends, and the caller releases the animation. With a
// null a_fault a wrong closing sign ends the process, so tests that expect one pass a fault.
QAni* load_ani(const std::vector<uint8_t>& a_bytes, QLoadFault* a_fault)
{
    QMemoryStream* s = stream_of(a_bytes);
    QAni* ani = QAni::create(s, "test.ani", a_fault);
    s->release();
    return ani;
}

class AniTest : public gfx_test::VideoFixture {};

TEST_F(AniTest, RoundTripWithLoopSectionsVariantsAndInfo)
{
    datakit::AniDoc doc = six_pages();
    datakit::AniPage& page = doc.pages[1];
    page.base = 2;
    page.variants = 3;
    page.delay = 4;
    page.carried1 = 11;
    page.blend = 3;
    page.carried2 = 22;
    // The keys are out of order and one is negative, since info records are looked up by key and
    // not by position.
    page.info.push_back({9, {1, 2, 3, 4, 5, 6}});
    page.info.push_back({-2, {7, 7, 7, 7, 7, 7}});
    // Six layers match base 2 and variants 3: two base layers, three variants and the back layer.
    // Only layer 0 has a blend mode of its own.
    for (int l = 0; l < 6; ++l)
        page.layers.push_back({l == 0 ? 6 : -1, "layer" + std::to_string(l), datakit::img1_blank(5, 3, 0)});

    QLoadFault fault;
    QAni* ani = load_ani(datakit::ani_file(doc), &fault);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->m_name, "test.ani");
    EXPECT_EQ(ani->m_ox, 12);
    EXPECT_EQ(ani->m_oy, -3);
    EXPECT_EQ(ani->m_facing, 1);
    EXPECT_EQ(ani->m_loop_count, 1);
    EXPECT_EQ(ani->m_loops[0][0], 2);
    EXPECT_EQ(ani->m_loops[0][1], 3);
    EXPECT_EQ(ani->m_extra[3], 8);
    ASSERT_EQ(ani->page_count(), 6);
    QAniPage* p = ani->m_pages[1];
    EXPECT_EQ(p->m_base, 2);
    EXPECT_EQ(p->m_variants, 3);
    EXPECT_EQ(p->m_delay, 4);
    EXPECT_EQ(p->m_carried1, 11);
    EXPECT_EQ(p->m_blend, 3);
    EXPECT_EQ(p->m_carried2, 22);
    EXPECT_EQ(p->m_name, "p1");
    ASSERT_EQ(p->layer_count(), 6);
    EXPECT_EQ(p->m_layers[0]->m_blend, 6);
    EXPECT_EQ(p->m_layers[5]->m_name, "layer5");
    EXPECT_NE(p->m_layers[5]->m_tex, nullptr);
    QAniInfo info;
    EXPECT_TRUE(p->get_info(9, &info));
    EXPECT_EQ(info.v[5], 6);
    // A null output only asks whether the key exists.
    EXPECT_TRUE(p->get_info(-2, nullptr));
    EXPECT_FALSE(p->get_info(3, &info));
    // Clearing a live animation gives back the default facing, -1, and the destructor can still
    // clear it a second time.
    ani->clear();
    EXPECT_EQ(ani->m_facing, -1);
    ani->release();
}

TEST_F(AniTest, RefusedStreams)
{
    const std::vector<uint8_t> good = datakit::ani_file(six_pages());
    std::vector<uint8_t> bad_head = good;
    // The third byte of the opening sign "an0[".
    bad_head[2] = '1';
    std::vector<uint8_t> five_loops = good;
    // The loop count follows the sign and three words, 4 + 12 = 16, and its low byte comes first.
    // Five is one more than the sections that exist.
    five_loops[16] = 5;
    std::vector<uint8_t> many_pages = good;
    // The page count lies at 68 to 71, after the sign, four words, eight loop words and four extra
    // words. Setting its high byte asks for over two billion pages, which must be refused before
    // any memory is reserved.
    many_pages[71] = 0x7F;
    datakit::AniDoc long_name = six_pages();
    // One byte more than QANI_MAX_NAME.
    long_name.pages[0].name = std::string(257, 'x');
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool fatal;
    };
    for (const Case& c : {Case{"header sign", bad_head, false}, Case{"five loop sections", five_loops, false},
                          Case{"page count", many_pages, false}}) {
        SCOPED_TRACE(c.what);
        // Comparing counts proves that this case made a report; last_report() alone could still
        // hold the one from the case before.
        const int32_t before = gfx_test::report_count();
        QLoadFault fault;
        EXPECT_EQ(load_ani(c.bytes, &fault), nullptr);
        // Format errors are only reported. The fault stays empty, unlike for a wrong closing sign.
        EXPECT_EQ(fault.kind, QLoadFault::none);
        EXPECT_EQ(gfx_test::last_report(), QERR_DATA_FORMAT);
        EXPECT_GT(gfx_test::report_count(), before);
    }
    // A name longer than its field fails its page; the pages after it are out of step, so the
    // closing sign is not found.
    QLoadFault fault;
    EXPECT_EQ(load_ani(datakit::ani_file(long_name), &fault), nullptr);
    EXPECT_EQ(fault.kind, QLoadFault::assertion);
}

TEST_F(AniTest, BadPageStaysEmptyAndBadFooterIsFatal)
{
    datakit::AniDoc doc = six_pages();
    doc.pages.resize(1);
    // The last eight bytes are the page's closing sign and then the animation's, four bytes each.
    std::vector<uint8_t> bytes = datakit::ani_file(doc);
    // Break the page's closing sign: that page fails, reading goes on at the footer.
    const size_t page_end = bytes.size() - 8;
    bytes[page_end] = 'X';
    bytes.insert(bytes.begin() + static_cast<long>(page_end) + 4, {'a', 'n', '0', ']'});
    // Drops the old footer behind the inserted one, so the length is unchanged and a valid footer
    // directly follows the broken page sign.
    bytes.resize(bytes.size() - 4);
    QAni* ani = load_ani(bytes, nullptr);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->page_count(), 1);
    // The page was named "p0" in the stream; the empty name shows that it was cleared after
    // failing on its last sign.
    EXPECT_EQ(ani->m_pages[0]->m_name, "");

    std::vector<uint8_t> no_footer = datakit::ani_file(doc);
    // Turns the final ']' of the footer into '[', so everything before it still reads well.
    no_footer.back() = '[';
    QLoadFault fault;
    EXPECT_EQ(load_ani(no_footer, &fault), nullptr);
    EXPECT_EQ(fault.kind, QLoadFault::assertion);
    EXPECT_EQ(fault.line, 575);
    // Runs in a child process, because without a fault to fill the load ends the program. The
    // child must exit with code 1 and print the assertion text.
    EXPECT_EXIT(load_ani(no_footer, nullptr), ::testing::ExitedWithCode(1), "CheckAniFooterSign");
    ani->release();
}

// Pictures that cannot become textures (other formats, empty ones) leave their layer empty
// after a report; the stream stays in step.
TEST_F(AniTest, LayersWhosePicturesCannotBeTextures)
{
    datakit::AniDoc doc = six_pages();
    doc.pages[0].layers = {{-1, "argb16", datakit::img1_blank(4, 4, 2)},
                           {-1, "empty", datakit::img1_blank(0, 4, 0)},
                           {-1, "fine", datakit::img1_blank(4, 4, 7)}};
    // One report is expected for each of the two bad pictures and none for the page, which still
    // loads.
    const int32_t before = gfx_test::report_count();
    QAni* ani = load_ani(datakit::ani_file(doc), nullptr);
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(gfx_test::report_count(), before + 2);
    const QAniPage* page = ani->m_pages[0];
    ASSERT_EQ(page->layer_count(), 3);
    EXPECT_EQ(page->m_layers[0]->m_tex, nullptr);
    EXPECT_EQ(page->m_layers[1]->m_tex, nullptr);
    // The third texture can load only if the two failed pictures were read to their ends.
    EXPECT_NE(page->m_layers[2]->m_tex, nullptr);
    ani->release();
}

TEST_F(AniTest, ListWithAnEmptyEntry)
{
    datakit::AniDoc doc = six_pages();
    // The middle entry is written as empty and must keep its place, so the second animation is
    // found at index 2.
    QMemoryStream* s = stream_of(datakit::anilist_file({doc, std::nullopt, doc}));
    QAniList* list = QAniList::create(s, "stageclear.edg", nullptr);
    s->release();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_anis.size(), 3u);
    EXPECT_NE(list->m_anis[0], nullptr);
    EXPECT_EQ(list->m_anis[1], nullptr);
    // Every animation in a list gets the name passed for the list.
    EXPECT_EQ(list->m_anis[2]->m_name, "stageclear.edg");
    list->set_blend(3);
    EXPECT_EQ(list->m_anis[2]->m_pages[5]->m_blend, 3);
    list->release();

    std::vector<uint8_t> bad = datakit::anilist_file({std::nullopt});
    // The first entry's kind byte follows the four-byte count. 'X' is neither 'T' nor 'F', so the
    // whole list is refused.
    bad[4] = 'X';
    s = stream_of(bad);
    EXPECT_EQ(QAniList::create(s, "x", nullptr), nullptr);
    s->release();
}

// Notes the page after each step, so the starting page is not in the result. a_ends gets what
// step() returned, in the same order.
std::vector<int32_t> pages_of(QAniPlay* a_play, int a_steps, std::vector<bool>* a_ends = nullptr)
{
    std::vector<int32_t> out;
    for (int i = 0; i < a_steps; ++i) {
        const bool end = a_play->step();
        if (a_ends)
            a_ends->push_back(end);
        out.push_back(a_play->m_page);
    }
    return out;
}

TEST_F(AniTest, PlayerLoopsForwardAndBackward)
{
    QAni* ani = load_ani(datakit::ani_file(six_pages()), nullptr);
    ASSERT_NE(ani, nullptr);
    QAniPlay* play = QAniPlay::create(ani);
    EXPECT_EQ(play->m_wait, 0);
    // Page 4 is the last of the section, so play returns to 2 and page 5 is not reached.
    EXPECT_EQ(pages_of(play, 7), (std::vector<int32_t>{1, 2, 3, 4, 2, 3, 4}));
    play->setpage(3);
    play->m_leave_loop = true;
    std::vector<bool> ends;
    // Page 3 is not the turning page, so the request waits there. On page 4 it is used up and play
    // goes on to 5, and the step after that wraps to 0 and reports the end.
    EXPECT_EQ(pages_of(play, 3, &ends), (std::vector<int32_t>{4, 5, 0}));
    EXPECT_EQ(ends, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(play->m_leave_loop);

    play->m_backward = true;
    play->setpage(4);
    // Backward play turns on the section's first page, 2, and goes on from its last, 4.
    EXPECT_EQ(pages_of(play, 6), (std::vector<int32_t>{3, 2, 4, 3, 2, 4}));

    play->m_backward = false;
    play->m_wrap = false;
    play->setpage(5);
    ends.clear();
    // Without wrapping the player stays on page 5 and reports the end at every step, as the page's
    // wait is 0.
    EXPECT_EQ(pages_of(play, 2, &ends), (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(ends, (std::vector<bool>{true, true}));
    play->release();
    ani->release();
}

TEST_F(AniTest, LeaveLoopAndPageStart)
{
    datakit::AniDoc doc = six_pages();
    doc.loop_count = 2;
    // The sections share page 4, which counts as part of section 0 because that one is found
    // first. Page 5 belongs to section 1 alone.
    doc.loops[1] = {4, 2};
    doc.pages[0].delay = 3;
    QAni* ani = load_ani(datakit::ani_file(doc), nullptr);
    ASSERT_NE(ani, nullptr);
    QAniPlay* play = QAniPlay::create(ani);
    EXPECT_EQ(play->leave_loop(), -1);
    play->setpage(2);
    play->m_leave_loop = true;
    EXPECT_EQ(play->leave_loop(), 0);
    EXPECT_EQ(play->m_page, 5);
    EXPECT_FALSE(play->m_leave_loop);
    EXPECT_EQ(play->get_loop_index(), 1);
    EXPECT_EQ(play->leave_loop(), 1); // the section reaches the last page
    EXPECT_EQ(play->m_page, 0);
    // Page 0 has delay 3 and no offset, so 3 + 0 - 1 = 2.
    EXPECT_EQ(play->m_wait, 2);
    play->m_backward = true;
    play->setpage(3);
    EXPECT_EQ(play->leave_loop(), 0);
    // Backward, section {2, 3} is left to the page before its start, 2 - 1 = 1.
    EXPECT_EQ(play->m_page, 1);

    // Page start: delay 3, offsets -1 and +2.
    for (auto [offset, starts] :
         {std::pair{-1, std::vector<bool>{false, false}}, {2, {false, false, true, false, false}}}) {
        play->m_backward = false;
        play->m_delay_offset = offset;
        // Has to follow the new offset, because setpage() works it into the wait. Offset -1 starts
        // at 1 and lasts two ticks; offset 2 starts at 4 and passes the page-start value, 2, on
        // its third.
        play->setpage(0);
        std::vector<bool> seen = {play->is_page_start()};
        // The limit of 8 ends the loop if the player should ever stay on page 0.
        while (play->m_page == 0 && seen.size() < 8) {
            play->step();
            if (play->m_page == 0)
                seen.push_back(play->is_page_start());
        }
        EXPECT_EQ(seen, starts) << offset;
    }
    // Delay 0: the wait is -1 and the next step moves on at once.
    ani->m_pages[1]->m_delay = 0;
    play->m_delay_offset = 0;
    play->setpage(1);
    EXPECT_EQ(play->m_wait, -1);
    play->step();
    EXPECT_EQ(play->m_page, 2);
    play->release();
    ani->release();
}

} // namespace
