// The frame stepper over a scripted source of frame kinds and delays, and the layered
// animation player's frame sources (pages, layers of one page).
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/edge.h"
#include "engine/anim/edge_player.h"
#include "engine/anim/player.h"
#include "engine/gfx/img.h"

namespace {

// One-letter kinds let a list such as {N, L, L, N} be read as a strip of frames.
constexpr int N = QFRAME_NORMAL;
constexpr int S = QFRAME_SKIP;
constexpr int L = QFRAME_LOOP;
constexpr int T = QFRAME_THIRD;

// A frame source backed by two lists. It answers normal kind and delay 0 outside them, which the
// stepper relies on when it enters frame -1.
class ScriptedPlayer : public QBasePlayer {
public:
    ScriptedPlayer(std::vector<int32_t> a_kinds, std::vector<int32_t> a_delays = {})
        : m_kinds(std::move(a_kinds)),
          m_delays(std::move(a_delays))
    {
        // Delay 1 leaves no wait, so each step moves and the traces hold no waiting entries.
        if (m_delays.empty())
            m_delays.assign(m_kinds.size(), 1);
        // The virtual calls made from here reach this class's overrides because the base is
        // already built and both lists are filled.
        rewind();
    }
    int32_t getframekind(int32_t a_frame) override
    {
        return a_frame >= 0 && a_frame < getframecount() ? m_kinds[a_frame] : N;
    }
    int32_t getframedelay(int32_t a_frame) override
    {
        return a_frame >= 0 && a_frame < getframecount() ? m_delays[a_frame] : 0;
    }
    int32_t getframecount() override { return static_cast<int32_t>(m_kinds.size()); }

    // The frames and codes of n steps.
    std::vector<std::pair<int32_t, int32_t>> run(int a_steps)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int i = 0; i < a_steps; ++i) {
            const int32_t code = step();
            out.emplace_back(m_frame, code);
        }
        return out;
    }

    std::vector<int32_t> m_kinds;
    std::vector<int32_t> m_delays;
};

using Trace = std::vector<std::pair<int32_t, int32_t>>;

// Each trace entry is the frame after a step and that step's code: 1 moved, 2 wrapped, 3 end.
TEST(BasePlayer, FrameKindSequences)
{
    struct Case {
        const char* what;
        std::vector<int32_t> kinds;
        int32_t step;
        bool wrap;
        int32_t start;
        Trace trace;
    };
    // In the backward loop case play enters the section at frame 2, which becomes m_loop_start.
    // After frame 1 the next candidate, frame 0, is not a loop frame, so play returns to 2 with
    // code 1, not 2.
    const std::vector<Case> cases = {
        {"skipped frame with wrap", {N, S, N}, 1, true, 0, {{2, 1}, {0, 2}, {2, 1}, {0, 2}}},
        {"backward wraps to the end", {N, N, N, N, N}, -1, true, 0, {{4, 2}, {3, 1}, {2, 1}}},
        {"no wrap stays on the last", {N, N, T}, 1, false, 1, {{2, 1}, {2, 3}, {2, 3}}},
        {"loop section 2-4",
         {N, N, L, L, L, N},
         1,
         true,
         0,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {2, 1}, {3, 1}, {4, 1}, {2, 1}}},
        {"backward loop returns to its last frame", {N, L, L, N}, -1, true, 3, {{2, 1}, {1, 1}, {2, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPlayer p(c.kinds);
        p.m_step = c.step;
        p.m_wrap = c.wrap;
        // Comes after m_step is set, because setframe() reads the direction when the frame is in a
        // loop section.
        p.setframe(c.start);
        EXPECT_EQ(p.run(static_cast<int>(c.trace.size())), c.trace);
    }
}

TEST(BasePlayer, LeaveLoopRequestPlaysTheSectionThrough)
{
    ScriptedPlayer p({N, N, L, L, L, N});
    // Goes to frames 1, 2 and 3, which leaves the player in the middle of section 2-4.
    p.run(3);
    ASSERT_EQ(p.m_frame, 3);
    p.m_leave_loop = true;
    EXPECT_EQ(p.run(1), (Trace{{4, 1}}));
    // This step started from frame 3, not from the section's end, so the request is still pending;
    // the next one starts from 4 and clears it.
    EXPECT_TRUE(p.m_leave_loop);
    EXPECT_EQ(p.run(1), (Trace{{5, 1}}));
    EXPECT_FALSE(p.m_leave_loop);
    EXPECT_EQ(p.run(2), (Trace{{0, 2}, {1, 1}}));
}

TEST(BasePlayer, LeaveLoopJumpsPastTheSection)
{
    ScriptedPlayer p({N, L, L, N, N});
    p.setframe(1);
    // The section ends at 2, so the search begins at 3 and frame 2 is never shown.
    EXPECT_EQ(p.leave_loop(), 1);
    EXPECT_EQ(p.m_frame, 3);
    // Frame 3 is outside any loop section, so the call returns 0 and changes nothing.
    EXPECT_EQ(p.leave_loop(), 0);
    EXPECT_EQ(p.m_frame, 3);
    ScriptedPlayer end({N, L, L});
    end.setframe(2);
    // The section reaches the last frame, so the search starts past the end and wraps to frame 0,
    // giving code 2.
    EXPECT_EQ(end.leave_loop(), 2);
    EXPECT_EQ(end.m_frame, 0);
}

TEST(BasePlayer, DelaysAndOffsets)
{
    struct Case {
        int32_t delay;
        int32_t offset;
        int waiting_steps;
    };
    // Waiting steps are delay + offset - 1, but at least 0: 3 + 0 - 1 = 2 and 2 + 2 - 1 = 3, while
    // 2 - 5 - 1 = -4 becomes 0.
    for (const Case& c : {Case{3, 0, 2}, Case{0, 0, 0}, Case{1, 0, 0}, Case{2, -5, 0}, Case{2, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << c.delay << " " << c.offset);
        ScriptedPlayer p({N, N}, {c.delay, c.delay});
        // The offset is read only when a frame is entered, so it has to be set before setframe().
        p.m_delay_offset = c.offset;
        p.setframe(0);
        EXPECT_TRUE(p.m_frame_changed);
        for (int i = 0; i < c.waiting_steps; ++i) {
            EXPECT_EQ(p.step(), QSTEP_WAIT);
            EXPECT_FALSE(p.m_frame_changed);
            EXPECT_EQ(p.m_frame, 0);
        }
        EXPECT_EQ(p.step(), QSTEP_MOVED);
        EXPECT_EQ(p.m_frame, 1);
        EXPECT_TRUE(p.m_frame_changed);
    }
}

TEST(BasePlayer, WithoutWrapTheLastFrameIsSetAgain)
{
    ScriptedPlayer p({N, N}, {2, 2});
    p.m_wrap = false;
    p.setframe(1);
    EXPECT_EQ(p.step(), QSTEP_WAIT);
    // The one waiting step of delay 2 is spent and nothing follows frame 1, so it is entered
    // again: the changed flag is set and m_wait is back at 1.
    EXPECT_EQ(p.step(), QSTEP_END);
    EXPECT_EQ(p.m_frame, 1);
    EXPECT_TRUE(p.m_frame_changed);
    EXPECT_EQ(p.m_result, QSTEP_END);
    EXPECT_EQ(p.m_wait, 1);
}

TEST(BasePlayer, OrdinalsAndLoopSections)
{
    // The playable indexes are 1, 2, 3, 4, 6 and 7, numbered 0 to 5. The loop sections are 2-3 and
    // 6.
    ScriptedPlayer p({S, N, L, L, N, S, L, N});
    EXPECT_EQ(p.m_frame, 1); // the first playable frame
    EXPECT_EQ(p.index_to_ordinal(0), -1);
    EXPECT_EQ(p.index_to_ordinal(4), 3);
    EXPECT_EQ(p.index_to_ordinal(8), -1);
    EXPECT_EQ(p.ordinal_to_index(0), 1);
    EXPECT_EQ(p.ordinal_to_index(5), 7);
    EXPECT_EQ(p.ordinal_to_index(6), -1);
    // -1 plus 6 playable frames is ordinal 5, which is index 7.
    p.setframe_ordinal(-1);
    EXPECT_EQ(p.m_frame, 7);
    p.setframe_ordinal(2);
    EXPECT_EQ(p.m_frame, 3);
    EXPECT_EQ(p.get_loop_index(3, 1), 0);
    EXPECT_EQ(p.get_loop_index(6, 1), 1);
    // Scanning backward meets frame 6 first, so it is section 0 in that direction, and section 1
    // begins at its far end, frame 3.
    EXPECT_EQ(p.get_loop_index(6, -1), 0);
    EXPECT_EQ(p.get_loop_index(4, 1), -1);
    EXPECT_EQ(p.find_loop_start(1, 1), 6);
    EXPECT_EQ(p.find_loop_start(-1, 1), 3);
    EXPECT_EQ(p.find_loop_start(1, 2), -1);
    p.setframe(2);
    EXPECT_EQ(p.find_loop_end(1), 3);
    EXPECT_EQ(p.find_loop_end(-1), 2);
    p.m_step = -1;
    // With a negative step, rewinding goes to the last playable frame.
    p.rewind();
    EXPECT_EQ(p.m_frame, 7);
}

TEST(BasePlayer, AllFramesSkippedNeverLeavesTheFrames)
{
    // Rewinding finds no playable frame and enters -1. Each later search fails as well and hands
    // back m_frame, so the player stays at -1 for any step size.
    ScriptedPlayer p({S, S, S});
    EXPECT_EQ(p.m_frame, -1);
    EXPECT_EQ(p.ordinal_to_index(0), -1);
    for (int step : {1, -1, 2}) {
        p.m_step = step;
        EXPECT_EQ(p.step(), QSTEP_END);
        EXPECT_EQ(p.m_frame, -1);
    }
    ScriptedPlayer empty({});
    EXPECT_EQ(empty.step(), QSTEP_END);
}

// A document of three pages; page 1 holds three layers.
QEdge* make_doc()
{
    // Each number tells where it came from: page p has width 40 + p, delay p + 1 and an image 12 +
    // p wide, and layer l has delay 10 + l.
    auto* edge = new QEdge;
    for (int p = 0; p < 3; ++p) {
        auto* page = new QEdgePage;
        page->m_width = 40 + p;
        page->m_height = 30;
        page->m_delay = p + 1;
        // Only page 1 carries the skip label, and only a page's first layer carries the loop
        // label.
        page->m_label = p == 1 ? QEDGE_LABEL_SKIP : 0xFF000000;
        for (int l = 0; l < (p == 1 ? 3 : 1); ++l) {
            auto* layer = new QEdgeLayer;
            layer->m_delay = 10 + l;
            layer->m_label = l == 0 ? QEDGE_LABEL_LOOP : 0;
            layer->m_img = new QPic(12 + p, 8, QFMT_ARGB32);
            page->m_layers.push_back(layer);
        }
        edge->m_pages.push_back(page);
    }
    return edge;
}

TEST(EdgePlayer, PageAndLayerModes)
{
    QEdge* edge = make_doc();
    auto* player = new QEdgePlayer(edge);
    EXPECT_EQ(player->getframecount(), 3);
    EXPECT_EQ(player->getframekind(1), QFRAME_SKIP);
    EXPECT_EQ(player->getframedelay(2), 3);
    // Indexes outside the pages must give delay 0 and, below, the normal kind.
    EXPECT_EQ(player->getframedelay(3), 0);
    EXPECT_EQ(player->getframekind(-1), QFRAME_NORMAL);
    // While pages are played the size is that of page 0's image, 12 by 8, not the page's own 40 by
    // 30.
    EXPECT_EQ(player->getwidth(), 12);
    EXPECT_EQ(player->getheight(), 8);
    EXPECT_EQ(player->m_frame, 0);

    player->m_delay_offset = 4;
    player->m_step = -1;
    player->set(edge, 1);
    // Choosing a source puts the step back to 1 but keeps the delay offset.
    EXPECT_EQ(player->m_step, 1);
    EXPECT_EQ(player->m_delay_offset, 4);
    // There are three layers as well as three pages, so the kind and delay checks below are what
    // prove that layers are being played.
    EXPECT_EQ(player->getframecount(), 3);
    EXPECT_EQ(player->getframekind(0), QFRAME_LOOP);
    EXPECT_EQ(player->getframedelay(1), 11);
    EXPECT_EQ(player->getwidth(), 41);
    EXPECT_EQ(player->getheight(), 30);
    EXPECT_EQ(player->find_visible_layer(0), 0);
    EXPECT_EQ(player->find_visible_layer(1), -1);

    player->set(edge, 7); // out of range: no page, so the pages are played
    EXPECT_EQ(player->m_page, nullptr);
    EXPECT_EQ(player->getframecount(), 3);
    player->set(nullptr, -1);
    EXPECT_EQ(player->getframecount(), 0);
    EXPECT_EQ(player->getwidth(), 0);
    // With its source set to null the player holds no reference, leaving just the one from
    // make_doc().
    EXPECT_EQ(edge->refcount(), 1);
    player->release();
    edge->release();
}

} // namespace
