// Writes the seed texts of the code page 932 fuzz target into the folder given as argument.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "tests/fuzz/seed_support.h"

int main(int argc, char** argv)
{
    const std::filesystem::path folder = tsl_fuzz::seed_folder(argc, argv);
    if (folder.empty())
        return 2;
    const std::vector<std::string> seeds = {
        plat::utf8_to_cp932("<face nao>スナップショット「日本語」テキスト①ｱｲｳ\r\n"),
        plat::utf8_to_cp932("ABC \\~ 半角ｶﾀｶﾅ 全角ＡＢＣ 漢字表示"),
        std::string("\x81\x40\x81", 3),
        std::string("\xFF\xFE\x80\xA0\xFD", 5),
        std::string("ascii only\n"),
    };
    for (size_t i = 0; i < seeds.size(); ++i)
        tsl_fuzz::write_seed(folder / ("seed" + std::to_string(i)), seeds[i]);
    return 0;
}
