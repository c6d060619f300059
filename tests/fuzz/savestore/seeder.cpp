// Writes seed save stores for the save-store fuzz target.
#include <cstdio>
#include <filesystem>

#include "tests/fuzz/seed_support.h"
#include "tools/datakit/save_store_writer.h"

// Builds three stores in memory and writes them as sav0.sav to sav2.sav in the folder named on the
// command line.
int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    const uint32_t level = datakit::save_store_key("GameClearedLevel");
    // The second store repeats the level key, first with 1 and then with -2; the third is twelve
    // raw bytes that bypass save_store.
    const std::vector<std::vector<uint8_t>> stores = {
        datakit::save_store({{level, 3}}),
        datakit::save_store({{level, 1}, {datakit::save_store_key("@StartStart0"), 1}, {level, -2}}),
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    };
    int n = 0;
    for (const auto& bytes : stores) {
        datakit::write_bytes((dir / ("sav" + std::to_string(n++) + ".sav")).string(), bytes);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
