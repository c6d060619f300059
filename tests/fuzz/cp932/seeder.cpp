// Writes the seed texts of the code page 932 fuzz target into the folder given as argument.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sys/files.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const std::vector<std::string> seeds = {
        plat::utf8_to_cp932("<face nao>スナップショット「日本語」テキスト①ｱｲｳ\r\n"),
        plat::utf8_to_cp932("ABC \\~ 半角ｶﾀｶﾅ 全角ＡＢＣ 漢字表示"),
        std::string("\x81\x40\x81", 3),
        std::string("\xFF\xFE\x80\xA0\xFD", 5),
        std::string("ascii only\n"),
    };
    for (size_t i = 0; i < seeds.size(); ++i)
        std::ofstream(folder / ("seed" + std::to_string(i)), std::ios::binary) << seeds[i];
    return 0;
}
