// Bounds scanning: the content box of a value buffer, cell sizes and runs of the bounds list,
// the vertical merge, the grey-level box and the debug outlines.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/bounds.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"

namespace {

// Lets PicPtr give its picture back through release() instead of deleting it directly.
struct ImgDeleter {
    void operator()(QImg* a_img) const { a_img->release(); }
};
using PicPtr = std::unique_ptr<QPic, ImgDeleter>;

// Turns a rectangle into a plain vector, which the test framework can compare and print edge by
// edge when an expectation fails.
std::vector<int32_t> v(const QRect& a_r)
{
    return {a_r.left, a_r.top, a_r.right, a_r.bottom};
}

// Keeps the list's order, so the expectations below check the order of the rectangles as well as
// their edges.
std::vector<std::vector<int32_t>> v(const QBoundList& a_list)
{
    std::vector<std::vector<int32_t>> out;
    for (const QRect& r : a_list)
        out.push_back(v(r));
    return out;
}

// An ARGB picture with the given rectangles (exclusive) filled with opaque white.
PicPtr with_opaque(int32_t a_w, int32_t a_h, std::initializer_list<QRect> a_rects)
{
    PicPtr pic(new QPic(a_w, a_h, QFMT_ARGB32));
    // qimg_fill_rect takes inclusive right and bottom edges, hence the 1 subtracted from each.
    // Pixels outside the rectangles rely on a new picture starting out transparent.
    for (const QRect& r : a_rects)
        qimg_fill_rect(pic.get(), QRect{r.left, r.top, r.right - 1, r.bottom - 1}, 0xFFFFFFFF);
    return pic;
}

// Runs each test with cells of 8 and a limit of 32, then puts back the initial 16 and 8 so that
// tests elsewhere in the process see the values they started with.
class Bounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        gfx_test::quiet_message_boxes();
        qbound_base_unit = 8;
        qbound_max_cells = 32;
    }
    void TearDown() override
    {
        qbound_base_unit = 16;
        qbound_max_cells = 8;
    }
    static QBoundList list_of(QImg* a_img)
    {
        QBoundList list;
        qbound_build_list(a_img, &list);
        return list;
    }
};

TEST_F(Bounds, RawScanLeavesOneEmptyColumnAndRowInFront)
{
    std::vector<uint8_t> buf(100, 0);
    // The single value sits at column 5, row 5; the box starts one before it, at 4, and ends just
    // behind it, at 6.
    buf[5 * 10 + 5] = 1;
    QRect out;
    ASSERT_TRUE(qbound_rawscan(buf.data(), 10, 10, nullptr, &out, 1));
    EXPECT_EQ(v(out), (std::vector<int32_t>{4, 4, 6, 6}));
    // Larger than the buffer on purpose: the edges must be multiples of 8, and the scan clips them
    // to 10.
    const QRect start{0, 0, 16, 16};
    ASSERT_TRUE(qbound_rawscan2(buf.data(), 10, 10, &start, &out, 8, 1));
    EXPECT_EQ(v(out), (std::vector<int32_t>{0, 0, 8, 8}));
    // The stored value 1 stays below a threshold of 2.
    EXPECT_FALSE(qbound_rawscan(buf.data(), 10, 10, nullptr, &out, 2));
    // Starts at column 6, just right of the value, and also covers the call without an output box.
    const QRect elsewhere{6, 0, 10, 10};
    EXPECT_FALSE(qbound_rawscan(buf.data(), 10, 10, &elsewhere, nullptr, 1));

    buf[55] = 0;
    buf[0] = 9;
    // Content at column 0, row 0 leaves no room for an empty column or row in front; this second
    // value at column 3, row 2 sets right to 4 and bottom to 3.
    buf[2 * 10 + 3] = 9;
    ASSERT_TRUE(qbound_rawscan(buf.data(), 10, 10, nullptr, &out, 1));
    EXPECT_EQ(v(out), (std::vector<int32_t>{0, 0, 4, 3}));
}

TEST_F(Bounds, UnitsMustDivideTheStartRectangle)
{
    std::vector<uint8_t> buf(100, 0);
    const QRect start{1, 0, 8, 8};
    EXPECT_EXIT(qbound_rawscan2(buf.data(), 10, 10, &start, nullptr, 8, 1), ::testing::ExitedWithCode(1),
                "a_start->left % a_unit == 0");
    // Unit 0 is neither 2 or more nor 1, so it fails even without a start rectangle.
    EXPECT_EXIT(qbound_rawscan2(buf.data(), 10, 10, nullptr, nullptr, 0, 1), ::testing::ExitedWithCode(1),
                "a_unit == 1");
}

TEST_F(Bounds, ListsOfSmallAndEmptyImages)
{
    // Seven pixels are narrower than one cell, so the whole picture is listed although it is
    // transparent.
    PicPtr thin = with_opaque(7, 100, {});
    EXPECT_EQ(v(list_of(thin.get())), (std::vector<std::vector<int32_t>>{{0, 0, 7, 100}}));
    PicPtr clear = with_opaque(64, 64, {});
    EXPECT_TRUE(list_of(clear.get()).empty());
}

TEST_F(Bounds, CellsGrowUntilTheyFitTheMaximumCount)
{
    // 640 / 32 = 20 > 16, so cells grow 8 -> 16 -> 32; the last cells reach past the edge.
    PicPtr big = with_opaque(640, 480, {{100, 100, 101, 101}, {639, 479, 640, 480}});
    // With cells of 32, pixel 100 lies in 96 to 128, column 639 in 608 to 640 and row 479 in 448
    // to 480.
    EXPECT_EQ(v(list_of(big.get())),
              (std::vector<std::vector<int32_t>>{{96, 96, 128, 128}, {608, 480 - 32, 640, 480}}));
    // 100 / 32 = 3 does not exceed 8, so cells stay at 8; the corner pixel falls in column 12 and
    // row 2, giving 96 to 104 and 16 to 24.
    PicPtr odd = with_opaque(100, 20, {{99, 19, 100, 20}});
    EXPECT_EQ(v(list_of(odd.get())), (std::vector<std::vector<int32_t>>{{96, 16, 104, 24}}));
}

TEST_F(Bounds, RunsMergeDownwardOnlyWhenTheirColumnsAgree)
{
    // Two cell rows each give a run from 16 to 32, which then join into one rectangle.
    PicPtr square = with_opaque(64, 64, {{16, 16, 32, 32}});
    EXPECT_EQ(v(list_of(square.get())), (std::vector<std::vector<int32_t>>{{16, 16, 32, 32}}));

    // The right edges 16 and 24 differ by 8, more than the tolerance of 8 / 4 = 2, so the touching
    // runs stay separate.
    PicPtr steps = with_opaque(64, 64, {{0, 0, 16, 8}, {0, 8, 24, 16}});
    EXPECT_EQ(v(list_of(steps.get())), (std::vector<std::vector<int32_t>>{{0, 0, 16, 8}, {0, 8, 24, 16}}));

    // Two runs and one beneath the first: the merge joins the first two rows' left runs.
    PicPtr two = with_opaque(64, 64, {{0, 0, 8, 16}, {32, 0, 40, 8}});
    EXPECT_EQ(v(list_of(two.get())), (std::vector<std::vector<int32_t>>{{0, 0, 8, 16}, {32, 0, 40, 8}}));

    // An 8-bit picture reads alpha from its transparent index.
    PicPtr p8(new QPic(16, 16, QFMT_P8));
    p8->m_palette->m_transparent = 0;
    // Index 1 at column 3, row 9 is the only pixel that is not the transparent index, so the first
    // cell of the second cell row is the only one used.
    p8->pixels()[9 * p8->pitch() + 3] = 1;
    EXPECT_EQ(v(list_of(p8.get())), (std::vector<std::vector<int32_t>>{{0, 8, 8, 16}}));
    p8->build_bounds();
    ASSERT_NE(p8->m_bounds, nullptr);
    EXPECT_EQ(p8->m_bounds->size(), 1u);
}

TEST_F(Bounds, GreyBoxIgnoresDarkPixelsWhateverTheirAlpha)
{
    PicPtr pic(new QPic(20, 20, QFMT_ARGB32));
    qimg_fill_rect(pic.get(), QRect{0, 0, 19, 19}, 0xFF070707);
    // Green is exactly 8 and alpha is 0: the pixel still counts, while the surrounding grey of 7
    // does not.
    qimg_fill_rect(pic.get(), QRect{5, 6, 5, 6}, 0x00000800);
    QRect out;
    ASSERT_TRUE(qimg_calc_bounds(pic.get(), &out));
    EXPECT_EQ(v(out), (std::vector<int32_t>{4, 5, 6, 7}));
    // Darkening that pixel again leaves nothing at the threshold.
    qimg_fill_rect(pic.get(), QRect{5, 6, 5, 6}, 0xFF070707);
    EXPECT_FALSE(qimg_calc_bounds(pic.get(), &out));
}

class BoundsDraw : public gfx_test::VideoFixture {};

TEST_F(BoundsDraw, OutlinesEveryRectangleInTheCurrentColour)
{
    qvideo_set_screen(640, 480);
    fill(0xFF000000);
    g_color = 0xFF00FF00;
    // Two separate rectangles show that the outlines are not connected to each other.
    const QBoundList list = {{10, 10, 30, 20}, {50, 50, 60, 60}};
    qbound_draw_rects(&list);
    // A line through pixel corners lands on one of the two neighbouring rows or columns.
    const auto lit
        = [&](int x0, int y0, int x1, int y1) { return pixel(x0, y0) == 0xFF00FF00u || pixel(x1, y1) == 0xFF00FF00u; };
    EXPECT_TRUE(lit(20, 9, 20, 10));
    EXPECT_TRUE(lit(9, 15, 10, 15));
    EXPECT_TRUE(lit(29, 15, 30, 15));
    EXPECT_TRUE(lit(20, 19, 20, 20));
    EXPECT_TRUE(lit(55, 49, 55, 50));
    // A point inside the first rectangle keeps the black background, so only the outline is drawn.
    EXPECT_EQ(pixel(20, 15), 0xFF000000u);
}

} // namespace
