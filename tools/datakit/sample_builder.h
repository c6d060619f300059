// The sample-data builder: turns the sources under sample/ into the data folder the game runs
// on (loose files beside data_t.dat, whose names are scrambled with our own key in data_t.key).
//
// sample/manifest.txt lists every file of the data set, one per line:
//   PLACE RULE SOURCE TARGET
//   PLACE   "loose" (a file of the data folder) or "archive" (an entry of data_t.dat)
//   RULE    "copy" (the source's bytes), "sound" (a sound description synthesised and encoded
//           as Ogg Vorbis, see sound_synth.h) or "tool:NAME" (runs the data kit program NAME
//           from the builder's own folder as: NAME SOURCE OUTPUT) or "set:NAME" (runs NAME
//           as: NAME SOURCE FOLDER, a program that makes many files in an empty folder)
//   SOURCE  a path under sample/ (for a tool, also a folder: the target is made again when any
//           file in it changes); a tool or set may take several joined by '+' ("a.txt+texts"),
//           which it gets in that order before its OUTPUT or FOLDER
//   TARGET  the name the game asks for ('/' separated; archive entries are stored under it);
//           for a set '*' (its files are names at the top of the data folder) or 'DIR/*'; several
//           sets may share a TARGET as long as no file is made twice
// '#' starts a comment; blank lines are skipped.
//
// Only what changed is rebuilt: a target is made again when it is missing, or its line, its
// source's or its tool's time or size changed; the archive is packed again when any of its
// entries, the list of entries or the key changed. Targets dropped from the manifest are removed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace datakit {

struct ManifestItem {
    bool archived = false;
    std::string rule;
    std::string source; // as written: one path, or several joined by '+'
    std::string target;
    int line = 0;
    // The paths of source, in order.
    std::vector<std::string> sources() const;
};

// Throws std::invalid_argument "NAME:LINE: what" on a malformed line.
std::vector<ManifestItem> parse_manifest(const std::string& a_text, const std::string& a_name);

struct SampleBuildOptions {
    std::filesystem::path sample_dir;            // holds manifest.txt and the sources
    std::filesystem::path out_dir;               // the data folder made
    std::filesystem::path key_file;              // its first 58 bytes are the name key
    std::filesystem::path tool_dir;              // where "tool:" programs are found
    std::function<void(const std::string&)> log; // one line per target made (may be empty)
};

struct SampleBuildResult {
    int built = 0;       // targets made
    int kept = 0;        // targets that were up to date
    bool packed = false; // data_t.dat written
};

// Builds the data folder. Throws std::runtime_error whose text names the source (or manifest
// line) at fault.
SampleBuildResult build_sample(const SampleBuildOptions& a_options);

} // namespace datakit
