// Writes seed stage sequences for the stage-sequence fuzz target.
#include <cstdio>
#include <filesystem>

#include "tests/fuzz/seed_support.h"

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    // The first document holds ids 103 and 201, which the fuzz target always asks for, besides a
    // hexadecimal number, one with a leading zero and an hour that is no number. The second leaves
    // attributes out, gives a negative id and has a second, empty seq.
    const char* docs[] = {
        ("<?xml version=\"1.0\"?>\n<stageseq>\n<menu><menuitem scene_id=\"0\"/></menu>\n<seq>\n"
         "<scene id=\"0\" map=\"forest_a\" script=\"stage00\" level=\"1\" name=\"Forest\" hour=\"6\" min=\"30\"\n"
         " intermission=\"1\" intermission_bg=\"bg\" hasstart=\"0\" hasclear=\"0x10\"/>\n"
         "<scene id=\"103\"/>\n<scene id=\"1\" map=\"cave_b\" level=\"010\" hour=\"x\"/>\n<scene id=\"201\"/>\n"
         "</seq>\n</stageseq>\n"),
        "<?xml?><s><seq><scene/><scene id='0x13' map='_'/><scene id='-1'/></seq><seq/></s>",
    };
    // Numbers the files and ends as the count printed below.
    int n = 0;
    for (const char* doc : docs) {
        tsl_fuzz::write_seed(dir / ("seq" + std::to_string(n++) + ".jml"), doc);
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
