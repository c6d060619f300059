// tsl-anim's descriptions build every format from PNG pictures; the engine's readers load what
// they build.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/ani.h"
#include "engine/anim/background.h"
#include "engine/anim/edge.h"
#include "engine/gfx/gfx_test_support.h"
#include "engine/gfx/img.h"
#include "engine/io/stream.h"
#include "tools/datakit/anim_desc.h"
#include "tools/datakit/png_image.h"
#include "tools/datakit/wave_writer.h"

namespace {

// Gives each test its own temporary directory holding two small pictures, one in full colour and
// one with a palette. Descriptions name files relative to that directory.
class AnimDescTest : public gfx_test::VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        // mkdtemp() writes the final name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/tsl-anim-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        datakit::PngPicture rgb;
        rgb.width = 8;
        rgb.height = 2;
        // Gives the 8 x 2 pixels sixteen different colours. The largest product, 15 * 0x100F01 =
        // 0xF0E10F, stays within 24 bits, so alpha remains 0xFF.
        for (uint32_t i = 0; i < 16; ++i)
            rgb.argb.push_back(0xFF000000 | i * 0x100F01);
        write("rgb.png", datakit::png_encode(rgb));
        datakit::PngPicture pal;
        pal.width = 4;
        pal.height = 2;
        pal.indexed = true;
        pal.indices = {0, 1, 2, 3, 3, 2, 1, 0};
        // Entry 0 is the colour that the 8-bit description calls transparent, and entry 1 is the
        // red that the test looks up after loading.
        pal.palette = {0xFF102030, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        pal.argb.assign(8, 0);
        write("pal.png", datakit::png_encode(pal));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_dir);
        VideoFixture::TearDown();
    }

    void write(const std::string& a_name, const std::vector<uint8_t>& a_bytes)
    {
        // A failed assertion here returns only from this helper; the test is marked as failed but
        // carries on.
        ASSERT_TRUE(datakit::write_bytes((m_dir / a_name).string(), a_bytes));
    }
    void write_text(const std::string& a_name, const std::string& a_text)
    {
        write(a_name, std::vector<uint8_t>(a_text.begin(), a_text.end()));
    }
    // Compiles a description into the bytes of its format and wraps them in a stream that the
    // caller releases. An error in the description leaves as an exception, which ErrorsNameTheLine
    // relies on.
    QMemoryStream* build(const std::string& a_text)
    {
        const std::vector<uint8_t> bytes = datakit::build_anim(a_text, m_dir);
        return QMemoryStream::create_from_buffer("built", bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    std::filesystem::path m_dir;
};

// Runs an 8-bit, a 24-bit and a "qedg" description through the same reader. Their first pages
// agree in name, delay, label and top layer, so those checks are shared; the rest depends on the
// form.
TEST_F(AnimDescTest, LayeredAnimationsInBothForms)
{
    for (const char* text : {"edge2 8\ntransparent 0 102030\npage idle 3 label loop\nlayer top pal.png delay 2\n"
                             "layer mask pal.png hidden\npage two 1 label skip\nlayer x pal.png\n",
                             "edge2 24\npage idle 3 label loop\nlayer top rgb.png delay 2\n",
                             "qedg idle.edg\npage idle 3 label loop\nlayer top rgb.png delay 2 ox 3 oy 7\n"}) {
        SCOPED_TRACE(text);
        QMemoryStream* s = build(text);
        QEdge* edge = QEdge::create_from_stream(s);
        s->release();
        ASSERT_NE(edge, nullptr);
        // Stops the test before m_pages[0] is used if no page was read.
        ASSERT_GE(edge->m_pages.size(), 1u);
        const QEdgePage* page = edge->m_pages[0];
        EXPECT_EQ(page->m_name, "idle");
        EXPECT_EQ(page->m_delay, 3);
        EXPECT_EQ(page->m_label, QEDGE_LABEL_LOOP);
        EXPECT_EQ(page->m_layers[0]->m_delay, 2);
        EXPECT_EQ(page->m_layers[0]->m_name, "top");
        // Only the 8-bit description has a second page, a hidden layer and a transparent colour.
        if (edge->m_bpp == 8) {
            EXPECT_EQ(edge->m_pages.size(), 2u);
            EXPECT_EQ(edge->m_pages[1]->m_label, QEDGE_LABEL_SKIP);
            EXPECT_TRUE(page->m_layers[1]->m_hidden);
            // Shows that the palette of pal.png came through with its order and alpha intact.
            EXPECT_EQ(page->m_layers[0]->m_img->m_palette->m_colors[1], 0xFFFF0000u);
            EXPECT_EQ(edge->trans_index, 0);
        } else {
            // The page takes its width from rgb.png, as the description gives none.
            EXPECT_EQ(page->m_width, 8);
            EXPECT_EQ(page->m_layers[0]->m_img->getwidth(), 8);
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Only the "qedg" text sets ox and oy.
        if (std::string(text).rfind("qedg", 0) == 0) {
            EXPECT_EQ(page->m_layers[0]->m_img->m_ox, 3) << "the layer's origin";
            EXPECT_EQ(page->m_layers[0]->m_img->m_oy, 7);
        }
        edge->release();
    }
}

// Checks a list that refers to another description file, and then a background with one still and
// one moving layer.
TEST_F(AnimDescTest, PageAnimationsListsAndBackgrounds)
{
    // Page a has two layers and one variant, so one base layer remains: "body" is layer 0 and
    // "alt", the variant, layer 1. The info line gives the key 5 and then six values.
    write_text("walk.txt", "ani 4 8 facing -1\nloop 1 2\npage a 2 variants 1 blend 3\ninfo 5 0 0 4 4 0 0\n"
                           "layer body rgb.png\nlayer alt rgb.png blend 1\npage b 1\nlayer body rgb.png\n");
    // The second entry is left empty on purpose and has to load as null.
    QMemoryStream* s = build("anilist\nentry walk.txt\nempty\n");
    QAniList* list = QAniList::create(s, "list", nullptr);
    s->release();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->m_anis.size(), 2u);
    EXPECT_EQ(list->m_anis[1], nullptr);
    const QAni* ani = list->m_anis[0];
    EXPECT_EQ(ani->m_ox, 4);
    EXPECT_EQ(ani->m_facing, -1);
    EXPECT_EQ(ani->m_loop_count, 1);
    // The loop line gives start and length, so "loop 1 2" stores 2 as the length, not as a last
    // page.
    EXPECT_EQ(ani->m_loops[0][1], 2);
    ASSERT_EQ(ani->page_count(), 2);
    EXPECT_EQ(ani->m_pages[0]->m_base, 1);
    EXPECT_EQ(ani->m_pages[0]->m_variants, 1);
    EXPECT_EQ(ani->m_pages[0]->m_blend, 3);
    EXPECT_EQ(ani->m_pages[0]->m_layers[1]->m_blend, 1);
    EXPECT_TRUE(ani->m_pages[0]->get_info(5, nullptr));
    list->release();

    // The first layer leaves out scroll and wave to show the defaults. The second sets them all to
    // different values, so a mix-up between fields would show.
    s = build("bg\nbounds 0 0 2048 480\nlayer x 100 y 20 blend 3 scale 0.5\nimage rgb.png\nimage rgb.png\n"
              "layer depth -1 repeat 1024 scroll -1.5 wave 120 low 40 high 200\nimage rgb.png\n"
              "line 0 400 2048 400\nsecondary\nline 1 2 3 4\n");
    // The object is made here and filled by load(), so the test owns it and releases it at the
    // end.
    auto* bg = new QBackground;
    ASSERT_TRUE(bg->load(s, nullptr));
    s->release();
    ASSERT_EQ(bg->m_layers.size(), 2u);
    // A layer without scroll or wave stands still at full alpha.
    EXPECT_EQ(bg->m_layers[0]->m_paramf, 0.0f);
    EXPECT_EQ(bg->m_layers[0]->m_param2, 0);
    EXPECT_EQ(bg->m_layers[0]->m_param3, 255);
    EXPECT_EQ(bg->m_layers[0]->m_param4, 255);
    const QBGLayer* moving = bg->m_layers[1];
    EXPECT_EQ(moving->m_depth, -1);
    EXPECT_EQ(moving->m_repeat, 1024);
    // Scroll lands in m_paramf, and the wave, low and high values in m_param2, m_param3 and
    // m_param4.
    EXPECT_EQ(moving->m_paramf, -1.5f);
    EXPECT_EQ(moving->m_param2, 120);
    EXPECT_EQ(moving->m_param3, 40);
    EXPECT_EQ(moving->m_param4, 200);
    EXPECT_EQ(bg->m_layers[0]->m_x, 100);
    EXPECT_EQ(bg->m_layers[0]->m_scale, 0.5f);
    // Both image lines belong to the layer line above them.
    EXPECT_EQ(bg->m_layers[0]->m_images.size(), 2u);
    EXPECT_EQ(bg->m_right, 2048.0f);
    // The line before "secondary" goes into m_lines and the one after it into m_lines2, so each
    // holds one.
    EXPECT_EQ(bg->m_lines->count(), 1);
    ASSERT_NE(bg->m_lines2, nullptr);
    EXPECT_EQ(bg->m_lines2->count(), 1);
    bg->release();
}

// Each message has to begin with the number of the faulty line in the description, counted from 1.
TEST_F(AnimDescTest, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    for (const Case& c :
         {Case{"edge2 8\npage p 1\nlayer l rgb.png\n", "3: rgb.png: 8-bit documents need palette PNGs"},
          Case{"edge2 16\n", "1: depth must be 8 or 24"},
          Case{"ani 0 0\nloop 0 1\nloop 0 1\nloop 0 1\nloop 0 1\nloop 0 1\n", "6: at most four"},
          Case{"bg\nimage rgb.png\n", "2: an image needs a layer"},
          Case{"qedg x\nlayer l missing.png\n", "2: a layer needs a page"}, Case{"movie\n", "1: unknown format"}}) {
        SCOPED_TRACE(c.text);
        try {
            datakit::build_anim(c.text, m_dir);
            // Reached only when build_anim() accepted the bad description.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // Looks for the expected text anywhere in the message, so extra words around it do no
            // harm.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

} // namespace
