// tsl-text: writes a message text authored in UTF-8 as the code page 932 text the game reads.
//   tsl-text SOURCE OUT
// Line ends become CR LF and a leading byte-order mark is dropped. A character that code page
// 932 cannot hold stops the tool with its line and column; nothing is written then.
#include "tools/datakit/tools.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/datakit/cp932_text.h"
#include "tools/datakit/data_tree.h"

namespace datakit::tsl_text {

int run(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tsl-text SOURCE OUT\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> source = datakit::read_file_bytes(argv[1]);
        std::string bytes;
        try {
            bytes = datakit::cp932_text_from_utf8(std::string(source.begin(), source.end()));
        } catch (const datakit::Cp932TextError& e) {
            std::fprintf(stderr, "tsl-text: %s: %s\n", argv[1], e.what());
            return 1;
        }
        datakit::replace_file(argv[2], datakit::text_bytes(bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-text: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_text
