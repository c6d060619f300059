// tsl-text: writes a message text authored in UTF-8 as the code page 932 text the game reads.
//   tsl-text SOURCE OUT
// Line ends become CR LF and a leading byte-order mark is dropped. A character that code page
// 932 cannot hold stops the tool with its line and column; nothing is written then.
#include "tools/datakit/tools.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/datakit/cp932_text.h"

namespace datakit::tsl_text {

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tsl-text SOURCE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tsl-text: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string bytes;
    try {
        bytes = datakit::cp932_text_from_utf8(source);
    } catch (const datakit::Cp932TextError& e) {
        std::fprintf(stderr, "tsl-text: %s: %s\n", argv[1], e.what());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        std::fprintf(stderr, "tsl-text: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_text
