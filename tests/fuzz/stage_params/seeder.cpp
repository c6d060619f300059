// Writes seeds for the parameter table fuzz target: every file once as the sample has it, and
// once with a few of its own keys given values no data file should hold.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/seed_support.h"
#include "tests/fuzz/stage_params/params.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    using namespace stage_params;
    int n = 0;
    for (int file = 0; file < kFileCount; ++file) {
        const char head = static_cast<char>(file);
        tsl_fuzz::write_seed(dir / ("file" + std::to_string(n++) + ".bin"), std::string{head, 4});
        // Keys 0 to 5: not a number, huge, negative, a text, a list, another key's value.
        const std::string edits = std::string{head, 6, 0, kSpecial, 0, 1, kSpecial, 8, 2, kSmall, char(-7), 3,
                                              kText, 3, 'a', 'b', 'c', 4, kList, 2, kSpecial, 3, kSmall, 5,
                                              5, kOther, 0};
        tsl_fuzz::write_seed(dir / ("file" + std::to_string(n++) + ".bin"), edits);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
