// Writes seed fonts for the fm1 fuzz target: one and several pages, compressed and raw pages,
// format-0 and format-7 pages, a repeated code, an empty font and one without its end sign.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/datakit/fm1_writer.h"
#include "tools/datakit/img1_writer.h"
#include "tools/datakit/wave_writer.h"

namespace {

// Fills each cell from its byte position p and its index i, so neighbouring cells never hold the
// same bytes: cell 0 starts 0, 29, 58 and cell 1 starts 71, 100, 129. The mask wraps the sum at
// 256.
std::vector<std::vector<uint8_t>> cells(int a_count, int a_w, int a_h)
{
    std::vector<std::vector<uint8_t>> out;
    for (int i = 0; i < a_count; ++i) {
        std::vector<uint8_t> cell(static_cast<size_t>(a_w) * a_h);
        for (size_t p = 0; p < cell.size(); ++p)
            cell[p] = static_cast<uint8_t>((p * 29 + i * 71) & 0xFF);
        out.push_back(cell);
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    int written = 0;
    // Counts only the files that were written; the exit code at the end depends on this count.
    auto put = [&](const std::string& a_name, const datakit::Fm1Font& a_font) {
        if (datakit::write_bytes((dir / a_name).string(), datakit::fm1_file(a_font)))
            ++written;
    };

    datakit::Fm1Font one;
    one.page_width = one.page_height = 16;
    one.cell_width = one.cell_height = 4;
    // Four codes for the four cells made below; the second 'b' is the repeated code, with a cell
    // of its own.
    one.codes = {'a', 'b', 0x3042, 'b'};
    one.pages = datakit::fm1_pages(cells(4, 4, 4), 16, 16, 4, 4);
    put("one_page.font", one);

    datakit::Fm1Font several;
    several.page_width = 8;
    several.page_height = 6;
    several.cell_width = 3;
    several.cell_height = 3;
    // Codes 0x20 to 0x2A are 11, matching the 11 cells below. An 8 by 6 page has room for 2 by 2
    // whole cells of 3 by 3, so they need three pages.
    for (uint16_t c = 0x20; c < 0x2B; ++c)
        several.codes.push_back(c);
    several.pages = datakit::fm1_pages(cells(11, 3, 3), 8, 6, 3, 3);
    put("several_pages.font", several);

    // Raw pages: one 8-bit, one 32-bit.
    datakit::Fm1Font raw = one;
    // The copy keeps the codes and cell sizes of the first font; only its pages are replaced.
    raw.pages.clear();
    datakit::Img1Image p8 = datakit::img1_blank(16, 16, 7);
    for (size_t i = 0; i < p8.rows.size(); ++i)
        p8.rows[i] = static_cast<uint8_t>(i);
    raw.pages.push_back(datakit::img1_file(p8));
    datakit::Img1Image argb = datakit::img1_blank(16, 16, 0);
    for (size_t i = 0; i < argb.rows.size(); ++i)
        argb.rows[i] = static_cast<uint8_t>(i * 3);
    raw.pages.push_back(datakit::img1_file(argb));
    put("raw_pages.font", raw);

    datakit::Fm1Font empty;
    put("empty.font", empty);

    datakit::Fm1Font open = one;
    open.end_sign = false;
    put("no_end.font", open);

    std::printf("wrote %d seeds to %s\n", written, dir.c_str());
    // One for each put call above; adding or removing a seed must change this number too.
    return written == 5 ? 0 : 1;
}
