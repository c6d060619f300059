// Writes the seed texts of the conversation text fuzz target into the folder given as argument.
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
        plat::utf8_to_cp932("<face nao02 left>(日本|にほん)語の<color #ff0000>テキスト</color><br>\r\n"),
        plat::utf8_to_cp932("<!-- comment --><wait 0x1f><p 120>  <q>揺れる</q> <b>大</b>\n"),
        plat::utf8_to_cp932("<if flag 3 1>skip<p></if>< BR ><br/>(a|b)(c<wait 1 2 3 4 5 6 7 8 9 10>"),
        plat::utf8_to_cp932("<color RED>x< / color ><!-- never closed"),
    };
    for (size_t i = 0; i < seeds.size(); ++i)
        tsl_fuzz::write_seed(folder / ("seed" + std::to_string(i)), seeds[i]);
    return 0;
}
