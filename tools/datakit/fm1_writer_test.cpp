// The fm1 font writer, the FreeType renderer and the tsl-font program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/datakit/fm1_writer.h"
#include "tools/datakit/img1_writer.h"

namespace {

// The rendering tests skip when this face is not installed. They need it to hold Latin and
// Japanese glyphs and to lack U+FFFF and Thai U+0E01, so another font may not serve in its place.
const char kSystemFont[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

TEST(Fm1Codes, DistinctCodesInFirstOrderWithoutLineBreaks)
{
    // The literal is split because a hex escape takes in all hex digits that follow: \x82a would
    // be read as one escape. The second 'a' is dropped as a duplicate, and CR, LF and tab are left
    // out while the space stays.
    EXPECT_EQ(datakit::fm1_codes_from_utf8("ab\xE3\x81\x82"
                                           "a\r\n\tb \xC3\xA9"),
              (std::vector<uint16_t>{'a', 'b', 0x3042, ' ', 0xE9}));
    // Characters beyond 16 bits have no UTF-16 code of their own in the font: skipped.
    EXPECT_EQ(datakit::fm1_codes_from_utf8("\xF0\x9F\x98\x80x"), (std::vector<uint16_t>{'x'}));
    // In order: a continuation byte with no lead, a three-byte sequence cut after two, a byte that
    // UTF-8 never uses, and a lead byte followed by a plain letter.
    for (const char* bad : {"\x80", "\xE3\x81", "\xFF", "\xC3x"})
        EXPECT_THROW(datakit::fm1_codes_from_utf8(bad), std::runtime_error) << bad;
}

TEST(Fm1Pages, CellsFillPagesRowByRow)
{
    std::vector<std::vector<uint8_t>> cells;
    // Each cell is filled with its own number, so one pixel read back from a page tells which cell
    // landed there.
    for (int i = 0; i < 5; ++i)
        cells.emplace_back(6, static_cast<uint8_t>(i + 1));   // 3 x 2 cells
    // 7 / 3 = 2 cells across and 4 / 2 = 2 down make four cells a page, so the fifth cell opens a
    // second page.
    const auto pages = datakit::fm1_pages(cells, 7, 4, 3, 2); // 2 x 2 cells a page
    ASSERT_EQ(pages.size(), 2u);
    const datakit::Img1Image first = datakit::img1_parse(pages[0]).image;
    EXPECT_EQ(first.format, 7u);
    EXPECT_EQ(first.width, 7u);
    // Rows are padded to four bytes, so the pitch is 8 for a width of 7. Pixels below the first
    // row must be found with the pitch, not the width.
    const uint32_t pitch = datakit::img1_pitch(7, 7);
    EXPECT_EQ(first.rows[0], 1);
    EXPECT_EQ(first.rows[3], 2);
    EXPECT_EQ(first.rows[6], 0); // the column no cell fits in
    // Row 2, column 5 is the top right pixel of the fourth cell, which covers columns 3 to 5 of
    // rows 2 and 3.
    EXPECT_EQ(first.rows[2 * pitch + 5], 4);
    EXPECT_EQ(datakit::img1_parse(pages[1]).image.rows[pitch + 2], 5);
    // A page 2 pixels wide cannot hold even one cell 3 pixels wide.
    EXPECT_THROW(datakit::fm1_pages(cells, 2, 4, 3, 2), std::runtime_error);
}

TEST(Fm1Render, RendersPresentCharactersAndLeavesMissingOnesEmpty)
{
    if (!std::filesystem::exists(kSystemFont))
        GTEST_SKIP() << "no system font " << kSystemFont;
    datakit::FontRenderOptions options;
    options.font_path = kSystemFont;
    options.pixel_size = 14;
    options.cell_width = options.cell_height = 16;
    options.page_width = 32;
    options.page_height = 32;
    // Four 16 x 16 cells fill a 32 x 32 page, so the space goes to a second page. U+FFFF has no
    // glyph but must keep its code and an empty cell, or the cells after it would no longer match
    // their codes.
    options.codes = {'A', 0xFFFF, 0x3042, '.', ' '};
    const datakit::Fm1Font font = datakit::fm1_render(options);
    EXPECT_EQ(font.codes, options.codes);
    ASSERT_EQ(font.pages.size(), 2u);
    const datakit::Img1Image page = datakit::img1_parse(font.pages[0]).image;
    // Sums the pixels of one cell of the first page. Cell 2, for example, starts at row 2 / 2 * 16
    // = 16, column 0. With one byte a pixel, the 32 is both width and pitch.
    auto coverage = [&](int a_cell) {
        uint32_t sum = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                sum += page.rows[(a_cell / 2 * 16 + y) * 32 + a_cell % 2 * 16 + x];
        return sum;
    };
    EXPECT_GT(coverage(0), 0u);
    EXPECT_EQ(coverage(1), 0u);
    EXPECT_GT(coverage(2), coverage(0));
    EXPECT_GT(coverage(3), 0u);

    // The other options stay as they were in the successful call, so only the path can cause the
    // throw.
    options.font_path = "/nonexistent.ttf";
    EXPECT_THROW(datakit::fm1_render(options), std::runtime_error);
}

TEST(TslFont, MakesAFontFromADescription)
{
    if (!std::filesystem::exists(kSystemFont))
        GTEST_SKIP() << "no system font " << kSystemFont;
    // The process id keeps test programs that run at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tsl-font-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, so the text is on disk before the program reads it.
        std::ofstream src(dir / "chars.txt");
        src << "# test\nfont " << kSystemFont << "\nsize 10\ncell 12 12\npage 64 64\ncode 0x20\ntext\nab\nあa\n";
    }
    const std::string cmd = std::string(TSL_FONT_PROGRAM) + " --size 11 " + (dir / "chars.txt").string() + " "
                            + (dir / "out.font").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "out.font", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Guards the fixed offsets read below, the highest of which is 35.
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fm1[");
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "]fm1");
    EXPECT_EQ(bytes[4], 4);   // blank, a, b, あ
    EXPECT_EQ(bytes[8], 1);   // one page
    EXPECT_EQ(bytes[20], 12); // cell width
    // Codes start at byte 28 and take two bytes each, low byte first. The fourth, U+3042, is
    // therefore 0x42 at 34 and 0x30 at 35.
    EXPECT_EQ(bytes[28], 0x20);
    EXPECT_EQ(bytes[34], 0x42);
    EXPECT_EQ(bytes[35], 0x30);

    {
        std::ofstream src(dir / "bad.txt");
        src << "font " << kSystemFont << "\nsize ten\ntext\nab\n";
    }
    const std::string bad = std::string(TSL_FONT_PROGRAM) + " " + (dir / "bad.txt").string() + " "
                            + (dir / "bad.font").string() + " 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
    std::filesystem::remove_all(dir);
}

TEST(TslFont, TakesEveryCharacterOfItsTextsAndRefusesOnesTheFaceLacks)
{
    if (!std::filesystem::exists(kSystemFont))
        GTEST_SKIP() << "no system font " << kSystemFont;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tsl-font-texts-" + std::to_string(getpid()));
    fs::create_directories(dir / "texts" / "sub");
    // Each temporary stream is closed at the end of its statement, before the program starts.
    std::ofstream(dir / "chars.txt") << "font " << kSystemFont << "\nsize 10\ncell 12 12\npage 64 64\ntext\nab\n";
    std::ofstream(dir / "texts" / "one.txt") << "b\xE6\xBC\xA2<p>\n";           // b漢<p>
    std::ofstream(dir / "texts" / "sub" / "two.txt") << "\xCF\x89\xE6\xBC\xA2"; // ω漢
    // Holds the Thai character the face lacks, so the run below could not succeed if this file
    // were read.
    std::ofstream(dir / "texts" / "notes.md") << "\xE0\xB8\x81";                // not a text
    std::ofstream(dir / "extra.txt") << "z";
    const std::string program = TSL_FONT_PROGRAM;
    // The description comes first and the output last. Between them stand the texts, here a
    // directory with a subdirectory and a single file.
    const std::string cmd = program + " " + (dir / "chars.txt").string() + " " + (dir / "texts").string() + " "
                            + (dir / "extra.txt").string() + " " + (dir / "out.font").string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "out.font", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(bytes.size(), 60u);
    // a, b from the description; 漢 < p > from one.txt; ω from two.txt; z.
    const std::vector<uint16_t> expected = {'a', 'b', 0x6F22, '<', 'p', '>', 0x3C9, 'z'};
    ASSERT_EQ(bytes[4], expected.size());
    // Joins the two bytes of each code, low byte first. The order checked is the order of first
    // appearance across the description and then the texts.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(bytes[28 + 2 * i] | (bytes[29 + 2 * i] << 8), expected[i]) << i;

    // A character the face has no glyph for (Thai) stops the tool with the text's name.
    std::ofstream(dir / "texts" / "sub" / "two.txt") << "\xE0\xB8\x81";
    const std::string bad = program + " " + (dir / "chars.txt").string() + " " + (dir / "texts").string() + " "
                            + (dir / "bad.font").string() + " 2>" + (dir / "err").string();
    EXPECT_NE(std::system(bad.c_str()), 0);
    // A refused character must not leave an output file that a later step could take for a
    // finished font.
    EXPECT_FALSE(fs::exists(dir / "bad.font"));
    std::ifstream err(dir / "err");
    const std::string message(std::istreambuf_iterator<char>(err), {});
    EXPECT_NE(message.find("two.txt: U+0E01 is not in the font"), std::string::npos) << message;
    fs::remove_all(dir);
}

} // namespace
