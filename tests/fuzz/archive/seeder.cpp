// Writes seed archives for the archive fuzz target: every entry form the reader accepts.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/archive/fuzz_key.h"
#include "tests/fuzz/seed_support.h"
#include "tools/datakit/archive_writer.h"

using datakit::ArchiveEntry;
using datakit::Descriptor;

namespace {

// Writes four archives that between them vary signature, encryption, compression, descriptor and
// directory. Each block in main fills its own ArchiveWriter with entries built by entry and text,
// then passes it to save, which writes the file and counts it if that succeeded. The key comes
// from the header shared with the fuzz target, so the target can look up scrambled names with the
// same key.
std::vector<uint8_t> text(const std::string& a_text)
{
    return {a_text.begin(), a_text.end()};
}

ArchiveEntry entry(const char* a_name, std::vector<uint8_t> a_data, bool a_own, bool a_enc, bool a_def,
                   Descriptor a_desc = Descriptor::None)
{
    ArchiveEntry e;
    e.name = a_name;
    e.data = std::move(a_data);
    e.own_signature = a_own;
    e.encrypted = a_enc;
    e.deflated = a_def;
    e.descriptor = a_desc;
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path dir = tsl_fuzz::seed_folder(argc, argv);
    if (dir.empty())
        return 2;
    std::vector<uint8_t> big(3000);
    // Mixes a repeating run of letters with a changing byte at each multiple of 13: i = 27 gives
    // 'c', i = 39 gives 273, cut to 17.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i % 13 == 0 ? i * 7 : 'a' + i % 5);

    int written = 0;
    auto save = [&](const char* a_file, datakit::ArchiveWriter& a_writer, bool a_directory) {
        if (a_writer.write_file((dir / a_file).string(), a_directory))
            ++written;
    };
    {
        datakit::ArchiveWriter w(kFuzzArchiveKey);
        w.add(entry("Script\\Settings.luabin", text("speed = 3\n"), true, true, true, Descriptor::Own));
        ArchiveEntry hashed = entry("Data\\Hashed.bin", text("hashed"), false, false, false);
        // Set by hand because entry has no parameter for it; this must happen before add.
        hashed.crc_name = true;
        w.add(hashed);
        w.add(entry("plain\\a.txt", text("aaaa"), false, false, false, Descriptor::Unsigned));
        w.add(entry("enc.bin", text("12345"), false, true, false, Descriptor::Standard));
        w.add(entry("big.bin", big, true, false, true));
        save("every_form.dat", w, true);
    }
    {
        datakit::ArchiveWriter w(kFuzzArchiveKey);
        w.add(entry("a.txt", text("abc"), false, false, false, Descriptor::Unsigned));
        w.add(entry("b.txt", text("abc"), true, true, false, Descriptor::Own));
        save("small_no_directory.dat", w, false);
    }
    {
        // No key is given to this writer, although its entry is marked encrypted.
        datakit::ArchiveWriter w;
        ArchiveEntry padded = entry("big.bin", big, false, true, true, Descriptor::Standard);
        // The entry declares 5000 bytes while its data has 3000, so declared and real size
        // disagree.
        padded.declared_size = 5000;
        w.add(padded);
        save("deflated.dat", w, true);
    }
    {
        // As a streaming writer leaves them: CRC-32 and size only in the data descriptors.
        datakit::ArchiveWriter w(kFuzzArchiveKey);
        ArchiveEntry deflated = entry("big.bin", big, false, false, true, Descriptor::Standard);
        deflated.streamed = true;
        w.add(deflated);
        ArchiveEntry stored = entry("b.txt", text("aaaa"), true, true, false, Descriptor::Unsigned);
        stored.streamed = true;
        w.add(stored);
        save("streamed.dat", w, false);
    }
    std::printf("wrote %d seeds to %s\n", written, dir.c_str());
    // The 4 must equal the number of save calls above; a new archive needs it raised.
    return written == 4 ? 0 : 1;
}
