// tsl-motions: builds one playable character's motion animations and character document from a
// description (the language is described in player_kit.h).
//   tsl-motions DESCRIPTION OUT_DIR
#include "tools/datakit/tools.h"

#include "tools/datakit/edge_set.h"
#include "tools/datakit/player_kit.h"

namespace datakit::tsl_motions {

namespace {

std::vector<EdgeSetFile> build_motions(const std::string& a_text)
{
    std::vector<EdgeSetFile> files;
    for (DataTreeFile& file : player_kit_files(a_text))
        files.push_back({std::move(file.name), std::move(file.data)});
    return files;
}

} // namespace

int run(int argc, char** argv)
{
    return run_file_set_program(argc, argv, "tsl-motions", build_motions);
}

} // namespace datakit::tsl_motions
