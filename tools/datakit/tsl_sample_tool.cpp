// tsl-sample: builds the sample data set.
//   tsl-sample [--key KEYFILE] SAMPLE_DIR OUT_DIR
// Reads SAMPLE_DIR/manifest.txt and makes OUT_DIR: the loose files and data_t.dat with its name
// key data_t.key (the first 58 bytes of KEYFILE; SAMPLE_DIR/name_key.txt by default). Only what
// changed is rebuilt. Programs named by "tool:" rules are looked for beside tsl-sample.
#include "tools/datakit/tools.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/datakit/sample_builder.h"

namespace datakit::tsl_sample {

namespace fs = std::filesystem;

int run(int argc, char** argv)
{
    fs::path key_file;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--key" && i + 1 < argc)
            key_file = argv[++i];
        else
            args.push_back(arg);
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: tsl-sample [--key KEYFILE] SAMPLE_DIR OUT_DIR\n");
        return 2;
    }
    datakit::SampleBuildOptions options;
    options.sample_dir = args[0];
    options.out_dir = args[1];
    options.key_file = key_file.empty() ? options.sample_dir / "name_key.txt" : key_file;
    std::error_code ec;
    options.tool_dir = fs::canonical("/proc/self/exe", ec).parent_path();
    options.log = [](const std::string& a_target) { std::printf("tsl-sample: made %s\n", a_target.c_str()); };
    try {
        const datakit::SampleBuildResult result = datakit::build_sample(options);
        std::printf("tsl-sample: %d made, %d up to date%s\n", result.built, result.kept,
                    result.packed ? ", data_t.dat packed" : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tsl-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace datakit::tsl_sample
