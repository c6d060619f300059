// The conversation window, its face panels and plates, the log and the signs as drawn on the
// software device, compared with golden images. The text is drawn with fonts rendered from a
// system font (skipped without it); the HUD sheet is the HUD tests' sheet of flat grey cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/anim/edge.h"
#include "engine/app/random.h"
#include "engine/gfx/font.h"
#include "engine/gfx/font_test_support.h"
#include "engine/gfx/layout.h"
#include "engine/input/keystate.h"
#include "engine/io/stream.h"
#include "game/core/game_flags.h"
#include "game/core/params.h"
#include "game/hud/gauge_test_support.h"
#include "game/hud/message/message.h"
#include "game/hud/message/message_test_support.h"
#include "game/hud/message/signs.h"
#include "game/hud/noise.h"
#include "tools/datakit/fm1_writer.h"

namespace {

using message_test::font_file;
using message_test::kMessageLua;
using message_test::kSystemFont;

const char16_t kTwoSpeakers[]
    = u"<lin nao01><lname na><rin amavi01><rname am><open>"
      u"(漢字|かんじ)に<color #ff6040>赤い色</color>、<br><q>揺れる字</q>と<b>大字</b>。<p key>";

// A picture of one page: palette index by pixel, index 0 transparent.
datakit::EdgeRawDoc picture(int a_width, int a_height, const std::array<uint32_t, 256>& a_palette,
                            const std::function<uint8_t(int, int)>& a_index, int a_layers = 1)
{
    datakit::EdgeRawDoc doc;
    doc.palettes.push_back(a_palette);
    doc.trans_index = 0;
    datakit::EdgeRawPage page;
    page.width = static_cast<uint16_t>(a_width);
    page.height = static_cast<uint16_t>(a_height);
    for (int l = 0; l < a_layers; ++l) {
        datakit::EdgeRawLayer layer;
        layer.name = "l" + std::to_string(l);
        for (int y = 0; y < a_height; ++y)
            for (int x = 0; x < a_width; ++x)
                layer.pixels.push_back(static_cast<uint8_t>(a_index(x, y) ? a_index(x, y) + 16 * l : 0));
        page.layers.push_back(layer);
    }
    doc.pages.push_back(page);
    return doc;
}

// A 96 x 96 face: hair, skin, eyes, mouth and a tail of hair on its right, so that a mirrored
// face shows it on the left.
std::vector<uint8_t> face_file(uint32_t a_hair)
{
    std::array<uint32_t, 256> pal{};
    pal[1] = 0xF2C9A0;
    pal[2] = a_hair;
    pal[3] = 0x202030;
    pal[4] = 0xC03040;
    return datakit::edge2_file(picture(96, 96, pal, [](int x, int y) -> uint8_t {
        const int dx = x - 46;
        const int dy = y - 54;
        const int d2 = dx * dx + dy * dy;
        if (x >= 78 && x < 90 && y >= 36 && y < 84)
            return 2;
        if (d2 > 38 * 38)
            return 0;
        if (y < 40 || d2 > 34 * 34)
            return 2;
        if ((std::abs(x - 34) < 3 || std::abs(x - 58) < 3) && y >= 48 && y < 58)
            return 3;
        if (x >= 40 && x < 54 && y >= 70 && y < 74)
            return 4;
        return 1;
    }));
}

// A 160 x 120 landscape: sky getting lighter downwards, a sun, green hills.
std::vector<uint8_t> image_file()
{
    std::array<uint32_t, 256> pal{};
    for (int i = 0; i < 64; ++i)
        pal[size_t(1 + i)] = (uint32_t(40 + i) << 16) | (uint32_t(80 + 2 * i) << 8) | uint32_t(160 + i);
    pal[100] = 0xFFE060;
    pal[101] = 0x308030;
    pal[102] = 0x206020;
    return datakit::edge2_file(picture(160, 120, pal, [](int x, int y) -> uint8_t {
        const int hill = 80 + static_cast<int>(10.0 * std::sin(x / 16.0));
        if (y >= hill)
            return (x / 8 + y / 8) % 2 ? 101 : 102;
        if ((x - 120) * (x - 120) + (y - 30) * (y - 30) < 14 * 14)
            return 100;
        return static_cast<uint8_t>(1 + y * 63 / 119);
    }));
}

// history_face.edg: page 0 holds nine 64 x 44 icons as layers, each its own colour.
std::vector<uint8_t> history_faces()
{
    std::array<uint32_t, 256> pal{};
    for (int l = 0; l < 9; ++l) {
        pal[size_t(1 + 16 * l)] = 0x404040u + uint32_t(l) * 0x180C00u;
        pal[size_t(2 + 16 * l)] = 0xF0D0B0u;
        pal[size_t(3 + 16 * l)] = 0x101010u;
    }
    return datakit::edge2_file(picture(
        64, 44, pal,
        [](int x, int y) -> uint8_t {
            if (x < 8 || x > 56 || y < 4)
                return 0;
            if (x < 12 || x > 52 || y < 10)
                return 1;
            if ((x == 24 || x == 40) && y > 18 && y < 26)
                return 3;
            return 2;
        },
        9));
}

// The key icon: a yellow diamond.
std::vector<uint8_t> button_file()
{
    std::array<uint32_t, 256> pal{};
    pal[1] = 0xFFD040;
    return datakit::edge2_file(
        picture(16, 16, pal, [](int x, int y) -> uint8_t { return std::abs(x - 8) + std::abs(y - 8) < 7 ? 1 : 0; }));
}

const char kSignSettings[] = "GoSignBlinkAlphaMin = 96\nGoSignBlinkAlphaMax = 255\nGoSignBlinkAlphaCycle = 40\n"
                             "GoSignLimitDistance = 300\nGoSignIndicatorInterval = 6\n"
                             "GoSignRightArrowPos = {470, 200}\nGoSignRightPadPos = {460, 260}\n"
                             "GoSignRightGoPos = {480, 150}\nGoSignLeftArrowPos = {60, 200}\n"
                             "GoSignLeftPadPos = {60, 260}\nGoSignLeftGoPos = {70, 150}\n"
                             "GoSignRingBlinkAlphaMin = 64\nGoSignRingBlinkAlphaMax = 255\n"
                             "GoSignRightRingPos_Pad0 = {540, 262}\nGoSignLeftRingPos_Pad0 = {140, 262}\n"
                             "JumpSignBlinkAlphaMin = 96\nJumpSignBlinkAlphaMax = 255\nJumpSignBlinkAlphaCycle = 40\n"
                             "JumpSignJumpPos = {260, 40}\nJumpSignArrowPos = {300, 90}\nJumpSignPadPos = {250, 330}\n"
                             "JumpSignRingPos1_Pad0 = {330, 332}\nJumpSignRingPos2_Pad0 = {370, 332}\n"
                             "JumpSignIndicatorInterval = 6\nJumpSignRingBlinkAlphaMin = 64\n"
                             "JumpSignRingBlinkAlphaMax = 255\n";

class MessageDraw : public hud_test::HudTest {
protected:
    void SetUp() override
    {
        hud_test::HudTest::SetUp();
        if (!std::filesystem::exists(kSystemFont))
            GTEST_SKIP() << "no system font " << kSystemFont;
        const std::u16string all
            = std::u16string(kTwoSpeakers) + u"漢字かんじ助けが来たよ。次の頁へ進む合図会話の記録です";
        write({{"message.luabin", datakit::text_bytes(kMessageLua), false},
               {"settings.luabin", datakit::text_bytes(hud_test::settings_lua() + kSignSettings), false},
               {"msg_body.font", font_file(all, 22, 24), false},
               {"msg_ruby.font", font_file(all, 11, 12), false},
               {"button.edgex", button_file(), false},
               {"nao_a_face01.edgex", face_file(0x503020), false},
               {"amavi_a_face01.edgex", face_file(0x3050A0), false},
               {"pic.edgex", image_file(), false},
               {"history_face.edgex", history_faces(), false}});
        tslData_ClearLuabinCache();
        tslSettings_Release();
        tslSettings_Load();
        tslGameFlags_Reset();
        g_keystate = QKeyState{}; // the windows step with no key held
        qrand_init(&g_qrand, 2026);
        qcrt_srand(1); // shaking glyphs draw from the runtime generator, seeded as a new process has it
        tslMessage_Init(&m_host);
        tslMessage_SetStageHost(&m_host);
        m_ready = true;
    }
    void TearDown() override
    {
        if (m_ready) {
            tslMessage_SetStageHost(nullptr);
            tslMessage_Release(&m_host);
        }
        qref_release(tslNoise_Texture);
        hud_test::HudTest::TearDown();
    }

    // A window (not through the host) on its first page, stepped a_frames frames.
    std::unique_ptr<tslCMessage> window(const std::u16string& a_text, int32_t a_flags, int a_frames)
    {
        auto w = std::make_unique<tslCMessage>(a_flags);
        w->SetText(a_text, "draw.txt");
        w->Interpret();
        for (int i = 0; i < a_frames; ++i)
            w->Step();
        return w;
    }
    void draw(tslCMessage* a_window)
    {
        fill(0xFF406080);
        tslMessage_Draw(a_window, m_host.bodyFont, m_host.rubyFont);
    }

    tslMessageHost m_host;
    bool m_ready = false;
};

TEST_F(MessageDraw, TwoSpeakersWithRubyColourShakeLargeTextAndTheKeyIcon)
{
    auto w = window(kTwoSpeakers, 0, 120);
    ASSERT_TRUE(w->keyWait);
    draw(w.get());
    gfx_test::expect_golden(target(), "msg_two_speakers.png");
}

TEST_F(MessageDraw, CompactWindowWithTheCentrePlate)
{
    auto w = window(u"<open>助けが来たよ。<p key>", TSL_MSG_COMPACT, 100);
    ASSERT_NE(w->centreName, nullptr);
    draw(w.get());
    gfx_test::expect_golden(target(), "msg_compact.png");
}

TEST_F(MessageDraw, AFaceUnderNoise)
{
    tslNoise_Texture = tslNoise_CreateTexture();
    auto w = window(u"<lin nao01><lnoise 150 0><open>次の頁へ<p key>", 0, 30);
    ASSERT_NE(w->left->noise, nullptr);
    draw(w.get());
    gfx_test::expect_golden(target(), "msg_face_noise.png");
    // The noise target lives while a panel does.
    EXPECT_NE(tslCFacePanel::SharedTarget(), nullptr);
    w.reset();
    EXPECT_EQ(tslCFacePanel::SharedTarget(), nullptr);
}

// A face under noise goes into the 256 x 256 target with its frame's origin at the target's top
// left corner and each layer image at its own offset from there; what falls outside the target is
// cut off. The target is then drawn with its corner on the panel's point (here (340, 60), scale 1).
TEST_F(MessageDraw, AFaceUnderNoiseKeepsItsLayerOffsetsInsideTheTarget)
{
    std::array<uint32_t, 256> white{};
    white[1] = 0xFFFFFF;
    write({{"sq_a_face01.edgex", datakit::edge2_file(picture(96, 96, white, [](int, int) { return 1; })), false}});
    tslNoise_Texture = tslNoise_CreateTexture();
    struct Case {
        int32_t ox, oy;                   // the layer image's origin (minus its offset)
        int32_t left, top, right, bottom; // the face on the screen, inclusive
    };
    const Case cases[] = {
        {0, 0, 340, 60, 435, 155},
        {-40, -30, 380, 90, 475, 185},
        {48, 48, 340, 60, 387, 107},      // only the part right of and below the origin
        {-200, -180, 540, 240, 595, 315}, // cut at the target's right and bottom edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.ox << "," << c.oy);
        auto w = window(u"<rin sq01><rnoise 150 0><open>次<p key>", 0, 30);
        ASSERT_NE(w->right, nullptr);
        ASSERT_NE(w->right->noise, nullptr);
        w->right->scale = 1.0f;
        QImg* img = w->right->picture->m_pages[0]->m_layers[0]->m_img;
        img->m_ox = c.ox;
        img->m_oy = c.oy;
        draw(w.get());
        int left = 640, top = 480, right = -1, bottom = -1;
        for (int y = 0; y < 372; ++y) // above the window box
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) != 0xFF406080u) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(bottom, c.bottom);
    }
}

TEST_F(MessageDraw, RightPlatesEndAtTheirPlace)
{
    // On black the subtracted band and shadow leave no trace: the name strip alone shows where
    // the plate starts.
    const struct {
        int32_t nameId;
        int32_t kind;
        int32_t left;
    } cases[] = {{2, 2, 400 - 32},  {3, 2, 400 - 48},  {4, 2, 400 - 32}, {6, 2, 400 - 88}, {7, 2, 400 - 88},
                 {11, 2, 400 - 48}, {12, 2, 400 - 56}, {13, 2, 400 - 32}, {10, 2, 400},     {14, 2, 400},
                 {6, 1, 400},       {9, 4, 400}};
    for (const auto& c : cases) {
        fill(0xFF000000);
        tslNamePlate plate;
        plate.nameId = c.nameId;
        plate.kind = c.kind;
        plate.x.start(400, 0);
        plate.y.start(100, 0);
        plate.alpha.start(255, 0);
        tslNamePlate_Draw(&plate);
        EXPECT_EQ(grey(c.left - 1, 108), 0) << c.nameId << " kind " << c.kind;
        EXPECT_EQ(grey(c.left, 108), hud_test::kStrip0 + c.nameId) << c.nameId << " kind " << c.kind;
    }
}

TEST_F(MessageDraw, AnImage)
{
    auto w = window(u"<img pic><open>会話<p key>", 0, 30);
    draw(w.get());
    gfx_test::expect_golden(target(), "msg_image.png");
}

// The "@presentedby" image is no picture but the HUD sheet's label strip 40 (layer 2, row 11),
// 256 x 16 at its own size, added at (280, 240).
TEST_F(MessageDraw, ThePresentedByImageIsTheLabelStripAtItsPlace)
{
    auto w = window(u"<img @presentedby>", 0, 20);
    ASSERT_NE(w->images[w->imageIndex], nullptr);
    fill(0xFF000000);
    tslMessage_Draw(w.get(), m_host.bodyFont, m_host.rubyFont);
    const int strip = hud_test::kStrip2 + 11;
    const struct {
        int x, y, grey;
    } probes[] = {{279, 248, 0}, {280, 248, strip}, {535, 248, strip}, {536, 248, 0},
                  {400, 239, 0}, {400, 240, strip}, {400, 255, strip}, {400, 256, 0}};
    for (const auto& p : probes)
        EXPECT_EQ(grey(p.x, p.y), p.grey) << p.x << "," << p.y;
}

// A conversation's call panel lasts until the window closes: <call> puts it on the HUD, <close> takes it away.
TEST_F(MessageDraw, ClosingTheWindowEndsTheCall)
{
    TestWorld world;
    tslCGauge* gauge = tslGauge_Create();
    auto w = window(u"<call nao amavi>会話<p><close>記録", 0, 0);
    EXPECT_NE(gauge->m_call, nullptr);
    w->Interpret();
    EXPECT_EQ(gauge->m_call, nullptr);
    tslGauge_Release();
    qref_release(gauge);
}

TEST_F(MessageDraw, LogEntries)
{
    tslMessageLog_Clear();
    tslMessage_Open(&m_host,
                    u"<lin nao01><lname na>助けが来たよ。<p 1><rin amavi01><rname am>会話の記録です<p 1>"
                    u"<lmask 1><lfocus>次の頁へ<p 1><lout><rout>",
                    "log.txt", 0);
    for (int i = 0; i < 400 && m_host.window; ++i)
        tslMessage_Step(&m_host);
    tslMessage_Close(&m_host);
    ASSERT_GE(tslMessageLog.size(), 4u);
    fill(0xFF101018);
    int32_t y = 10;
    for (size_t i = 0; i < tslMessageLog.size(); ++i) {
        tslMessageLog_DrawEntry(static_cast<int32_t>(i), i == 1 ? 160 : 255, y);
        y += tslMessageLog[i].layout ? 88 : 32;
    }
    gfx_test::expect_golden(target(), "msg_log.png");
}

using gfx_test::solid_font;

// A word of two 24-pixel characters, 96 pixels wide with the pitch, and a two-character reading
// of 12-pixel cells: in the window and in the log the characters and the reading stand at the
// word's left edge and halfway along it, not bunched in its middle.
TEST_F(MessageDraw, ReadingsAreSpreadOverTheirWordInTheWindowAndTheLog)
{
    // The host's fonts, swapped for solid ones while the test runs.
    struct SolidFonts {
        explicit SolidFonts(tslMessageHost& a_host) : host(a_host)
        {
            std::swap(host.bodyFont, body);
            std::swap(host.rubyFont, ruby);
        }
        ~SolidFonts()
        {
            std::swap(host.bodyFont, body);
            std::swap(host.rubyFont, ruby);
            qref_release(body);
            qref_release(ruby);
        }
        tslMessageHost& host;
        QFont* body = solid_font(u"ab", 24);
        QFont* ruby = solid_font(u"ab", 12);
    };
    const SolidFonts fonts(m_host);
    ASSERT_NE(m_host.bodyFont, nullptr);
    ASSERT_NE(m_host.rubyFont, nullptr);
    using Runs = std::vector<std::pair<int, int>>;
    // [start, end) of each run of pure white along row a_y, from a_x.
    auto white_runs = [&](int a_x, int a_y) {
        Runs runs;
        for (int x = a_x - 30; x < a_x + 126; ++x) {
            if (pixel(x, a_y) != 0xFFFFFFFFu)
                continue;
            if (runs.empty() || runs.back().second != x - a_x)
                runs.emplace_back(x - a_x, x - a_x + 1);
            else
                runs.back().second = x - a_x + 1;
        }
        return runs;
    };
    // The reading's and the word's cells along a row through each, for the word at (a_x, a_y).
    auto cells = [&](int a_x, int a_y) { return std::make_pair(white_runs(a_x, a_y + 6), white_runs(a_x, a_y + 24)); };
    const Runs reading{{0, 12}, {48, 60}};
    const Runs word{{0, 24}, {48, 72}};

    // The first page turns after a frame and goes into the log; the second waits for the key.
    tslMessageLog_Clear();
    auto w = window(u"<open>(ab|ab)<p 1>(ab|ab)<p key>", 0, 200);
    ASSERT_TRUE(w->keyWait);
    ASSERT_NE(w->page, nullptr);
    ASSERT_FALSE(w->page->m_items.empty());
    const QLayoutItem& item = *w->page->m_items[0];
    ASSERT_EQ(item.m_width, 96);
    draw(w.get());
    const int x = w->layoutRect[0] + item.m_x;
    const auto [windowReading, windowWord] = cells(x, w->layoutRect[1] + item.m_y);
    EXPECT_EQ(windowReading, reading);
    EXPECT_EQ(windowWord, word);

    ASSERT_EQ(tslMessageLog.size(), 1u);
    ASSERT_NE(tslMessageLog[0].layout, nullptr);
    const QLayoutItem& logged = *tslMessageLog[0].layout->m_items[0];
    fill(0xFF101018);
    tslMessageLog_DrawEntry(0, 255, 100);
    const auto [logReading, logWord] = cells(140 + logged.m_x, 100 + logged.m_y);
    EXPECT_EQ(logReading, reading);
    EXPECT_EQ(logWord, word);
}

TEST_F(MessageDraw, BothSigns)
{
    tslGameFlags[19] = 0; // the first pad picture: pad icon and rings drawn
    tslCGoSign go;
    tslCJumpSign jump;
    go.Show(0, 1, -1, 0);
    jump.Show(0, 300, 0, 0);
    for (int i = 0; i < 30; ++i) {
        go.Step();
        jump.Step();
    }
    fill(0xFF406080);
    go.Draw();
    jump.Draw();
    gfx_test::expect_golden(target(), "msg_signs.png");
}

} // namespace
