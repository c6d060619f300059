// Writes seed archives for the header-scan fuzz target: game file names scrambled with a key,
// mixed with CRC-named and standard-signature entries, with and without folders and
// descriptors.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/seed_support.h"
#include "tools/datakit/archive_writer.h"

using datakit::ArchiveEntry;
using datakit::Descriptor;

// Writes three archives with the same eight names and the same key, changing the entry forms from
// one to the next. Within an archive the entry's position decides its flags through remainders, so
// the order of the names matters to what each seed covers. The exit code is 0 only if all three
// files were written.
int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    std::string key(58, '\0');
    // The cast keeps the low byte, so i = 7 gives 270, stored as 14. As 37 is odd, none of the 58
    // key bytes repeats.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>(i * 37 + 11);
    const char* const names[] = {"settings.luabin",      "script\\title.luabin",  "_imgpack.imgs", "logo.tex",
                                 "edge\\effect01.edgex", "stageseq_trial.xmlbin", "sound.luabin",  "cube.png"};
    int written = 0;
    for (int form = 0; form < 3; ++form) {
        datakit::ArchiveWriter w(key);
        int i = 0;
        for (const char* name : names) {
            ArchiveEntry e;
            e.name = name;
            e.data.assign(static_cast<size_t>(3 + i * 5), static_cast<uint8_t>('a' + i));
            e.own_signature = form == 2 ? i % 2 == 0 : true;
            // In form 2, entry 1 is CRC-named and encrypted, without its own signature,
            // compression or descriptor.
            e.crc_name = form >= 1 && i % 3 == 1;
            e.encrypted = i % 2 == 1;
            e.deflated = i % 3 == 2;
            e.descriptor = form == 1 ? static_cast<Descriptor>(i % 4) : Descriptor::None;
            // Reads the descriptor chosen just above, so it must stay after it; an entry without
            // one is never streamed.
            e.streamed = e.descriptor != Descriptor::None && i % 2 == 0;
            w.add(e);
            ++i;
        }
        const std::string file = (dir / ("game_names_" + std::to_string(form) + ".dat")).string();
        if (w.write_file(file, form != 1))
            ++written;
    }
    std::printf("wrote %d seeds to %s\n", written, dir.c_str());
    return written == 3 ? 0 : 1;
}
