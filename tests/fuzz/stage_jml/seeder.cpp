// Writes seeds for the character document fuzz target: every document as the sample has it, and
// with a few values changed and frame keys added that no document should hold.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/seed_support.h"
#include "tests/fuzz/stage_jml/docs.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    using namespace stage_jml;
    int n = 0;
    for (int doc = 0; doc < kDocCount; ++doc) {
        const char head = static_cast<char>(doc);
        tsl_fuzz::write_seed(dir / ("doc" + std::to_string(n++) + ".bin"), std::string{head, 20});
        // Values 2, 5 and 9 changed (not a number, a pair cut short, huge); an acceleration of
        // NaN and a vector beyond any float added to the first frames.
        const std::string edits = std::string{head, 30, 0, 2, 0, kSpecial, 0, 0, 5, 0, kSpecial, 15, 0, 9, 0,
                                              kSpecial, 9, 3, 0, 0, kSpecial, 17, 3, 1, 1, kSpecial, 18};
        tsl_fuzz::write_seed(dir / ("doc" + std::to_string(n++) + ".bin"), edits);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
