// The stage-start screen's objects frame by frame: the captions' slide, hold and fade and the
// cells they draw from a fixture sheet, the black bars, the tiled wipe, the flash and the cut-in
// of a player with and without its animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/random.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/data.h"
#include "game/core/edge_res.h"
#include "game/core/params.h"
#include "game/hud/effects_test_support.h"
#include "game/player/motion_table.h"
#include "game/player/player.h"
#include "game/stage/stage_start_objects.h"
#include "tools/datakit/anim_writer.h"
#include "tools/datakit/img1_writer.h"

namespace {

// Palette indices of the fixture sheet: every cell a colour of its own.
constexpr uint8_t kClockCell = 1;   // + cell 0..13 of the clock row
constexpr uint8_t kNameRow = 20;    // + row of a stage name
constexpr uint8_t kMusicRow = 40;   // + row of a music title
constexpr uint8_t kLabel = 60;      // the level label
constexpr uint8_t kDigitRow1 = 61;  // + digit 1..8 - 1
constexpr uint8_t kDigitNine = 70;  // the 9, and the 0 beside it
constexpr uint8_t kDigitZero = 71;

uint32_t color_of(uint8_t a_index)
{
    return 0xFF000000u | (static_cast<uint32_t>(a_index) << 16) | 0x8040u;
}

datakit::EdgeRawLayer layer_of(uint16_t a_width, uint16_t a_height, uint8_t (*a_index)(int, int))
{
    datakit::EdgeRawLayer layer;
    layer.name = "cells";
    layer.pixels.resize(size_t{a_width} * a_height);
    for (int y = 0; y < a_height; ++y)
        for (int x = 0; x < a_width; ++x)
            layer.pixels[size_t(y) * a_width + size_t(x)] = a_index(x, y);
    return layer;
}

// "stage.edg" with page 0 the label and digits, page 1 the clock row and the names, page 2 the
// music titles, each cell in its own colour.
datakit::EdgeRawDoc caption_sheet()
{
    datakit::EdgeRawDoc doc;
    std::array<uint32_t, 256> palette{};
    for (int i = 1; i < 256; ++i)
        palette[size_t(i)] = color_of(static_cast<uint8_t>(i)) & 0xFFFFFFu;
    doc.palettes.push_back(palette);
    auto page = [&](uint16_t a_w, uint16_t a_h, uint8_t (*a_index)(int, int)) {
        datakit::EdgeRawPage p;
        p.width = a_w;
        p.height = a_h;
        p.layers.push_back(layer_of(a_w, a_h, a_index));
        doc.pages.push_back(p);
    };
    page(256, 192, [](int x, int y) -> uint8_t {
        if (y < 32)
            return x < 128 ? kLabel : 0;
        if (y >= 128 && y < 160)
            return static_cast<uint8_t>(kDigitRow1 + x / 32);
        if (y >= 160 && x < 64)
            return x < 32 ? kDigitNine : kDigitZero;
        return 0;
    });
    page(256, 160, [](int x, int y) -> uint8_t {
        if (y < 16)
            return x / 16 < 14 ? static_cast<uint8_t>(kClockCell + x / 16) : 0;
        return static_cast<uint8_t>(kNameRow + y / 16);
    });
    page(256, 128, [](int, int y) -> uint8_t { return static_cast<uint8_t>(kMusicRow + y / 16); });
    return doc;
}

// An opaque white page for the flash band.
datakit::EdgeRawDoc white_sheet()
{
    datakit::EdgeRawDoc doc = effects_test::square_pages({1}, 64, 0xFFFFFF);
    return doc;
}

class StageStartObjects : public effects_test::EffectScene {
protected:
    void SetUp() override
    {
        effects_test::EffectScene::SetUp();
        m_savedStage = tslParams_Stage;
        tslParams_Stage.stagetext_movex = 10;
        write({{std::string(tslEdgeRes_FileName(tslStageStart_CaptionEdge)) + "ex", datakit::edge2_file(caption_sheet()),
                false},
               {std::string(tslEdgeRes_FileName(tslStageStart_FlashEdge)) + "ex", datakit::edge2_file(white_sheet()),
                false}});
    }
    void TearDown() override
    {
        tslParams_Stage = m_savedStage;
        effects_test::EffectScene::TearDown();
    }
    // Draws the object onto black.
    void Draw(tslCStageStartObj& a_obj)
    {
        qvideo_open_scene(g_qvideo);
        fill(0xFF000000);
        a_obj.Draw();
        qvideo_close_scene(g_qvideo);
    }

    tslParamsStage m_savedStage;
};

struct CaptionFrame {
    int32_t step; // 1 = the first step
    int32_t phase;
    int32_t alpha;
    float x;
};

TEST_F(StageStartObjects, ACaptionSlidesInHoldsAndSlidesOutFrameByFrame)
{
    // Move 20, hold 60 at x 100 with a slide of 10: in over 21 steps, held 61, out over 21.
    const CaptionFrame level_frames[] = {
        {1, 0, 0, 90.0f},       {11, 0, 128, 92.9289f}, {20, 0, 243, 99.2154f},  {21, 1, 255, 100.0f},
        {22, 1, 255, 100.0f},   {82, 2, 255, 100.0f},   {83, 2, 255, 100.0f},    {93, 2, 127, 102.9289f},
        {102, 2, 12, 109.2154f}, {103, 3, 0, 110.0f},   {150, 3, 0, 110.0f},
    };
    // The music title comes in from the right and leaves to the left.
    const CaptionFrame music_frames[] = {
        {1, 0, 0, 110.0f}, {21, 1, 255, 100.0f}, {93, 2, 127, 97.0711f}, {103, 3, 0, 90.0f},
    };
    struct Case {
        CStageStartCaption* caption;
        const CaptionFrame* frames;
        size_t count;
    };
    CLevelCaption level(100, 50, 20, 60, 1);
    CMusicName music(100, 50, 20, 60, 0);
    for (const Case& c : {Case{&level, level_frames, std::size(level_frames)},
                          Case{&music, music_frames, std::size(music_frames)}}) {
        int32_t step = 0;
        for (size_t i = 0; i < c.count; ++i) {
            const CaptionFrame& f = c.frames[i];
            while (step < f.step) {
                c.caption->Step();
                ++step;
            }
            EXPECT_EQ(c.caption->m_phase, f.phase) << "step " << f.step << " direction " << c.caption->m_direction;
            EXPECT_EQ(c.caption->m_alpha, f.alpha) << "step " << f.step << " direction " << c.caption->m_direction;
            EXPECT_NEAR(c.caption->m_x, f.x, 1e-3f) << "step " << f.step << " direction " << c.caption->m_direction;
            EXPECT_FLOAT_EQ(c.caption->m_y, 50.0f);
        }
    }
}

TEST_F(StageStartObjects, ACaptionWithoutMoveFramesJumpsToTheEndsOfItsSlides)
{
    CStageName name(100, 50, 0, 1, 1);
    const CaptionFrame frames[] = {
        {1, 1, 255, 100.0f}, {2, 1, 255, 100.0f}, {3, 2, 255, 100.0f}, {4, 3, 0, 110.0f},
    };
    int32_t step = 0;
    for (const CaptionFrame& f : frames) {
        while (step < f.step) {
            name.Step();
            ++step;
        }
        EXPECT_EQ(name.m_phase, f.phase) << "step " << f.step;
        EXPECT_EQ(name.m_alpha, f.alpha) << "step " << f.step;
        EXPECT_FLOAT_EQ(name.m_x, f.x) << "step " << f.step;
    }
}

// A move as long as an int holds starts its slide in hidden and at its start (a negative one ends
// the slide at once), and keeps its alpha within 0..255 on the way.
TEST_F(StageStartObjects, ACaptionOfTheLongestMoveSlidesInFromHidden)
{
    const struct {
        int32_t move;
        int32_t phase; // after the first step
    } cases[] = {{INT32_MAX, 0}, {INT32_MAX - 1, 0}, {-1431655775, 1}, {INT32_MIN, 1}};
    for (const auto& c : cases) {
        CLevelCaption level(100, 50, c.move, 60, 1);
        level.Step();
        EXPECT_EQ(level.m_phase, c.phase) << c.move;
        EXPECT_EQ(level.m_alpha, 0) << c.move;
        EXPECT_NEAR(level.m_x, 90.0f, 1e-3f) << c.move;
        for (int32_t i = 0; i < 100; ++i) {
            level.Step();
            EXPECT_GE(level.m_alpha, 0) << c.move;
            EXPECT_LE(level.m_alpha, 255) << c.move;
        }
    }
}

// What a caption drawn fully shown at (0, 0) shows along its row, cell by cell: the palette
// index expected at each x (0 for nothing drawn).
struct CellsCase {
    const char* what;
    CStageStartCaption* caption;
    int32_t y;
    std::vector<std::pair<int32_t, uint8_t>> cells;
};

TEST_F(StageStartObjects, CaptionsDrawTheCellsOfTheirValue)
{
    tslParams_Stage.stagetext_movex = 0;
    CClock afternoon(0, 0, 0, 10, 13, 5);
    CClock ten(0, 0, 0, 10, 10, 42);
    CClock noon(0, 0, 0, 10, 12, 0);
    CClock midnight(0, 0, 0, 10, 0, 7);
    CMusicName first_title(0, 0, 0, 10, 0);
    CMusicName second_title(0, 0, 0, 10, 1);
    CMusicName third_title(0, 0, 0, 10, 2);
    CMusicName fourth_title(0, 0, 0, 10, 3);
    CMusicName fifth_title(0, 0, 0, 10, 4);
    CMusicName sixth_title(0, 0, 0, 10, 5);
    CMusicName no_title(0, 0, 0, 10, -1);
    CStageName third_name(0, 0, 0, 10, 3);
    CLevelCaption level_one(0, 0, 0, 10, 1);
    CLevelCaption level_nine(0, 0, 0, 10, 9);
    CLevelCaption level_zero(0, 0, 0, 10, 0);
    CLevelCaption level_ten(0, 0, 0, 10, 10);
    CLevelCaption level_minus(0, 0, 0, 10, -1);
    const uint8_t pm = kClockCell, am = kClockCell + 1, mark = kClockCell + 2;
    auto digit = [](int d) { return static_cast<uint8_t>(kClockCell + 4 + d); };
    // x of the cells: the half-day mark at 0, its tail at 16, the hour from 36, then the colon
    // and two minute digits.
    const CellsCase cases[] = {
        {"13:05", &afternoon, 8, {{8, pm}, {24, mark}, {44, digit(1)}, {76, digit(0)}, {92, digit(5)}, {108, 0}}},
        {"10:42", &ten, 8, {{8, am}, {24, mark}, {44, digit(1)}, {60, digit(0)}, {92, digit(4)}, {108, digit(2)}}},
        {"12:00", &noon, 8, {{8, pm}, {44, digit(0)}, {76, digit(0)}, {92, digit(0)}, {108, 0}}},
        {"0:07", &midnight, 8, {{8, am}, {44, digit(0)}, {76, digit(0)}, {92, digit(7)}}},
        {"music row 0", &first_title, 8, {{60, 0}, {75, kMusicRow + 0}, {320, kMusicRow + 0}, {330, 0}}},
        {"music row 1", &second_title, 8, {{5, kMusicRow + 1}, {250, kMusicRow + 1}, {260, 0}}},
        {"music row 2", &third_title, 8, {{59, 0}, {60, kMusicRow + 2}, {315, kMusicRow + 2}, {316, 0}}},
        {"music row 3", &fourth_title, 8, {{25, 0}, {35, kMusicRow + 3}}},
        {"music row 4", &fifth_title, 8, {{59, 0}, {60, kMusicRow + 4}, {315, kMusicRow + 4}, {316, 0}}},
        {"music row 5", &sixth_title, 8, {{29, 0}, {30, kMusicRow + 5}, {285, kMusicRow + 5}, {286, 0}}},
        {"music row -1", &no_title, 8, {{5, 0}, {100, 0}, {250, 0}}},
        {"name row 3", &third_name, 8, {{5, kNameRow + 3}, {250, kNameRow + 3}}},
        {"level 1", &level_one, 16, {{60, kLabel}, {132, 0}, {150, kDigitRow1}, {172, 0}}},
        {"level 9", &level_nine, 16, {{60, kLabel}, {150, kDigitNine}}},
        {"level 0", &level_zero, 16, {{60, kLabel}, {150, kDigitZero}}},
        {"level 10", &level_ten, 16, {{60, kLabel}, {150, 0}}},
        {"level -1", &level_minus, 16, {{60, kLabel}, {150, 0}}},
    };
    for (const CellsCase& c : cases) {
        c.caption->Step();
        ASSERT_EQ(c.caption->m_alpha, 255) << c.what;
        Draw(*c.caption);
        for (const auto& [x, index] : c.cells)
            EXPECT_EQ(pixel(x, c.y), index ? color_of(index) : 0xFF000000u) << c.what << " at x " << x;
    }
}

TEST_F(StageStartObjects, TheClockColonBlinksBetweenHalfAndFullAlpha)
{
    tslParams_Stage.stagetext_movex = 0;
    CClock clock(0, 0, 0, 100, 13, 5);
    // Ages 1 and 46 are the dimmest steps of the 45-frame wave, ages 22 and 23 the brightest.
    struct Case {
        int32_t age;
        int32_t alpha;
    };
    for (const Case& c : {Case{1, 128}, Case{23, 254}, Case{46, 127}}) {
        while (clock.m_age < c.age)
            clock.Step();
        Draw(clock);
        // The green of every cell is 0x80.
        const int green = 0x80 * c.alpha / 255;
        EXPECT_NEAR(static_cast<int>(pixel(60, 8) >> 8 & 0xFF), green, 1) << "age " << c.age;
    }
}

TEST_F(StageStartObjects, BlackBarsStartClosedAndMoveToTheLetterboxAndOpen)
{
    struct Case {
        const char* what;
        void (*move)(tslCStageStartBlack&);
        int32_t steps;
        int32_t top, bottom;
    };
    const Case cases[] = {
        {"new", [](tslCStageStartBlack&) {}, 0, 240, 240},
        {"letterbox at once", [](tslCStageStartBlack& b) { b.SetLetterbox(0); }, 0, 182, 294},
        {"letterbox over 10", [](tslCStageStartBlack& b) { b.SetLetterbox(10); }, 10, 182, 294},
        {"open at once", [](tslCStageStartBlack& b) { b.SetOpen(0); }, 0, 0, 480},
        {"open over 10", [](tslCStageStartBlack& b) { b.SetOpen(10); }, 10, 0, 480},
    };
    for (const Case& c : cases) {
        tslCStageStartBlack black;
        c.move(black);
        for (int32_t i = 0; i < c.steps; ++i)
            black.Step();
        EXPECT_EQ(black.m_top.m_current, c.top) << c.what;
        EXPECT_EQ(black.m_bottom.m_current, c.bottom) << c.what;
        qvideo_open_scene(g_qvideo);
        fill(0xFFFFFFFF);
        black.Draw();
        qvideo_close_scene(g_qvideo);
        // Black above the top edge and from the bottom edge on; the window between keeps the
        // picture.
        for (int y : {0, 181, 182, 239, 240, 293, 294, 479}) {
            const bool covered = y < c.top || y >= c.bottom;
            EXPECT_EQ(pixel(320, y), covered ? 0xFF000000u : 0xFFFFFFFFu) << c.what << " y " << y;
        }
    }
    // Half way the sine ease-out has gone most of the way.
    tslCStageStartBlack black;
    black.SetLetterbox(10);
    for (int i = 0; i < 5; ++i)
        black.Step();
    EXPECT_GT(240 - black.m_top.m_current, (240 - 182) / 2);
    EXPECT_LT(black.m_top.m_current, 240);
}

// A wipe as long as an int holds, either way, plans its tiles' and lines' starts within its
// length, in the order of a short one.
TEST_F(StageStartObjects, TheLongestWipePlansItsStartsWithinItsLength)
{
    for (const int32_t frames : {INT32_MAX, -494434425, INT32_MIN}) {
        tslCStageStartTileAnimation wipe;
        wipe.Start(frames);
        const int64_t low = std::min(0, frames);
        const int64_t high = std::max(0, frames);
        for (const auto& row : wipe.m_tiles) {
            for (const auto& tile : row) {
                EXPECT_GE(tile.start, low) << frames;
                EXPECT_LE(tile.start, high) << frames;
            }
        }
        for (const auto& row : wipe.m_lines) {
            for (const auto& cell : row) {
                for (const int32_t start : {cell.horizontal.start, cell.vertical.start}) {
                    EXPECT_GE(start, low * 3 / 4) << frames;
                    EXPECT_LE(start, high * 3 / 4) << frames;
                }
            }
        }
        // The last tile of the plan starts in the last 280th of the length.
        int32_t latest = 0;
        for (const auto& row : wipe.m_tiles)
            for (const auto& tile : row)
                latest = frames > 0 ? std::max(latest, tile.start) : std::min(latest, tile.start);
        EXPECT_EQ(latest, static_cast<int32_t>(int64_t{frames} * 279 / 280)) << frames;
    }
}

TEST_F(StageStartObjects, TheWipeFadesItsTilesInColumnByColumn)
{
    // Without frames it shows and changes nothing.
    tslCStageStartTileAnimation still;
    const int32_t draws = g_qrand.m_draws;
    still.Start(0);
    EXPECT_TRUE(still.m_visible);
    still.Step();
    EXPECT_EQ(still.m_frame, 0);
    for (const auto& row : still.m_tiles)
        for (const auto& tile : row)
            EXPECT_EQ(tile.alpha, 0);
    // The jitter draws 7 numbers for each of 36 columns and 3 for each of 10 x 8 line cells.
    EXPECT_EQ(g_qrand.m_draws - draws, 36 * 7 + 10 * 8 * 3);

    constexpr int32_t kFrames = 80;
    tslCStageStartTileAnimation wipe;
    wipe.Start(kFrames);
    // The jitter only exchanges start frames: together they are still those of the plan.
    std::vector<int32_t> starts;
    std::vector<int32_t> planned;
    for (int32_t c = 0; c < 40; ++c) {
        for (int32_t r = 0; r < 7; ++r) {
            starts.push_back(wipe.m_tiles[r][c].start);
            planned.push_back((7 * c + r) * kFrames / 280);
        }
    }
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, planned);
    // The first column's tiles are not yet shown and the last column's are still waiting.
    for (int32_t i = 0; i < 10; ++i)
        wipe.Step();
    int32_t shown = 0;
    for (int32_t r = 0; r < 7; ++r) {
        const auto& tile = wipe.m_tiles[r][39];
        EXPECT_EQ(tile.alpha, 0);
        shown += wipe.m_tiles[r][0].alpha == 255;
        // A tile four frames from its start is transparent, one frame from it three quarters in.
        const int32_t left = wipe.m_tiles[r][20].start - 9;
        if (left >= 4) {
            EXPECT_EQ(wipe.m_tiles[r][20].alpha, 0);
        } else if (left >= 1) {
            EXPECT_EQ(wipe.m_tiles[r][20].alpha, (4 - left) * 255 / 4);
        }
    }
    EXPECT_EQ(shown, 7);
    for (int32_t i = 10; i < kFrames + 5; ++i)
        wipe.Step();
    EXPECT_EQ(wipe.m_frame, kFrames);
    for (const auto& row : wipe.m_tiles)
        for (const auto& tile : row)
            EXPECT_EQ(tile.alpha, 255);
    for (const auto& row : wipe.m_lines) {
        for (const auto& cell : row) {
            EXPECT_EQ(cell.horizontal.alpha, 255);
            EXPECT_EQ(cell.vertical.alpha, 255);
        }
    }
    // Drawn, it whitens the strip y 183 to 295 and nothing else.
    Draw(wipe);
    for (int y : {180, 185, 250, 293, 300})
        EXPECT_EQ(pixel(100, y), y > 183 && y < 295 ? 0xFFFFFFFFu : 0xFF000000u) << "y " << y;
    wipe.m_visible = false;
    Draw(wipe);
    EXPECT_EQ(pixel(100, 250), 0xFF000000u);
}

TEST_F(StageStartObjects, TheFlashFadesFromItsEndsAndDrawsABandAcrossTheCentre)
{
    struct Case {
        const char* what;
        bool fade_in;
        int32_t frames;
        std::vector<int32_t> strengths; // after each step
    };
    const Case cases[] = {
        {"fade out from dark", false, 4, {192, 128, 64, 0, 0}},
        {"fade out at once", false, 0, {0}},
        {"fade in", true, 4, {63, 127, 191, 255, 255}},
        {"fade in at once", true, 0, {255}},
    };
    for (const Case& c : cases) {
        tslCStageStartFlash flash;
        if (c.fade_in)
            flash.FadeIn(c.frames);
        else
            flash.FadeOut(c.frames);
        std::vector<int32_t> seen;
        for (size_t i = 0; i < c.strengths.size(); ++i) {
            flash.Step();
            seen.push_back(flash.m_strength.m_current);
        }
        EXPECT_EQ(seen, c.strengths) << c.what;
    }
    // A dark flash draws nothing; at full strength a band from y 143 to 335 in both halves.
    tslCStageStartFlash flash;
    const uint64_t calls = qvideo_draw_calls();
    Draw(flash);
    EXPECT_EQ(qvideo_draw_calls(), calls);
    flash.FadeIn(0);
    Draw(flash);
    for (int y : {140, 150, 230, 250, 330, 340})
        EXPECT_EQ(pixel(320, y), y > 143 && y < 335 ? 0xFFFFFFFFu : 0xFF000000u) << "y " << y;
}

// A player whose stage-start cut-in is the animation given.
class CutinPlayer : public tslCStillPlayer {
public:
    explicit CutinPlayer(QAni* a_ani)
        : m_ani(a_ani)
    {
    }
    QAni* GetMotionAni(int32_t a_motion) override { return a_motion == MOTION_CUTIN_STAGESTART ? m_ani : nullptr; }
    QAni* m_ani;
};

// The cut-in plays its animation once, each page twice its size with its origin at the screen's
// centre, and draws nothing once it has ended. The fixture's pages are 8 x 8 squares of one colour
// around their origin: drawn, a 16 x 16 square from (312, 232) to (328, 248).
TEST_F(StageStartObjects, TheCutinPlaysOnceAtTwiceItsSizeAroundTheScreensCentre)
{
    datakit::AniDoc doc;
    doc.origin_x = 4;
    doc.origin_y = 4;
    for (uint32_t colour : {0x0000FFu, 0x00FF00u}) {
        datakit::AniPage page;
        page.layers.push_back({-1, "l0", datakit::img1_solid(8, 8, colour)});
        doc.pages.push_back(page);
    }
    write({{"cutin_test.ani", datakit::ani_file(doc), false}});
    QAni* ani = tslData_LoadAni("cutin_test.ani");
    ASSERT_NE(ani, nullptr);
    {
        CutinPlayer player(ani);
        CStageStartCutin cutin(&player);
        std::vector<std::string> seen;
        for (int32_t frame = 0; frame < 3; ++frame) {
            Draw(cutin);
            std::string row;
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{
                     {320, 240}, {312, 232}, {327, 247}, {311, 240}, {328, 240}, {320, 231}, {320, 248}})
                row += (row.empty() ? "" : " ") + std::to_string(pixel(x, y) & 0xFFFFFFu);
            seen.push_back(row);
            cutin.Step();
        }
        const std::string blue = std::to_string(0x0000FFu);
        const std::string green = std::to_string(0x00FF00u);
        EXPECT_EQ(seen, (std::vector<std::string>{blue + " " + blue + " " + blue + " 0 0 0 0",
                                                  green + " " + green + " " + green + " 0 0 0 0",
                                                  "0 0 0 0 0 0 0"}));
        EXPECT_FALSE(cutin.m_running);
    }
    ani->release();
}

TEST_F(StageStartObjects, ACutinOfAPlayerWithoutItsAnimationEndsAtItsFirstStep)
{
    tslCStillPlayer player;
    CStageStartCutin cutin(&player);
    EXPECT_TRUE(cutin.m_running);
    cutin.Step();
    EXPECT_FALSE(cutin.m_running);
    const uint64_t calls = qvideo_draw_calls();
    Draw(cutin);
    EXPECT_EQ(qvideo_draw_calls(), calls);
}

} // namespace

namespace {

TEST_F(StageStartObjects, TheBlurredBackgroundIsAnOpaqueCopyAndWithoutItsTargetsDrawsNothing)
{
    auto set_max_texture = [this](uint32_t a_size) {
        plat::DeviceCaps caps;
        dev()->get_device_caps(&caps);
        caps.max_texture_width = a_size;
        caps.max_texture_height = a_size;
        dev()->set_caps(caps);
    };
    CStageStartBlurBG blur;
    blur.FadeIn(0);
    // No 640 x 480 target can be made (reported): nothing drawn, the stacks as they were.
    set_max_texture(256);
    const int32_t reports = gfx_test::report_count();
    const size_t world = g_world_stack->depth();
    const size_t targets = g_rendertarget_stack.size();
    for (int i = 0; i < 2; ++i) {
        qvideo_open_scene(g_qvideo);
        fill(0xFFFF0000);
        blur.Draw();
        qvideo_close_scene(g_qvideo);
        EXPECT_EQ(pixel(320, 240), 0xFFFF0000u);
    }
    EXPECT_GT(gfx_test::report_count(), reports);
    EXPECT_EQ(g_world_stack->depth(), world);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
    EXPECT_TRUE(blur.m_needsCapture);
    // With its targets, the empty scene's copy is made opaque: it hides what was behind.
    set_max_texture(4096);
    qvideo_open_scene(g_qvideo);
    fill(0xFFFF0000);
    blur.Draw();
    qvideo_close_scene(g_qvideo);
    EXPECT_FALSE(blur.m_needsCapture);
    EXPECT_EQ(pixel(320, 240), 0xFF000000u);
    EXPECT_EQ(g_rendertarget_stack.size(), targets);
}

} // namespace
