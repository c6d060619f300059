/*
 * Turns a manifest into a data folder, doing again just the work whose inputs changed.
 * parse_manifest checks the lines; build_sample goes through them in order, compares each one's
 * recipe with the line kept in .build/state.txt and calls make_target where they differ or the
 * output is gone. Loose results land in the output folder, archived ones under .build, from where
 * they are packed into data_t.dat at the end. Entries of the old state are taken out as their
 * targets are met, so what is left over names the outputs to delete. The new state is written
 * last.
 */
#include "tools/datakit/sample_builder.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/datakit/data_tree.h"
#include "tools/datakit/description.h"
#include "tools/datakit/sound_synth.h"

namespace datakit {

namespace fs = std::filesystem;

namespace {

constexpr size_t kKeyLength = 58;
constexpr const char* kArchive = "data_t.dat";
constexpr const char* kKeyName = "data_t.key";

bool is_set(const std::string& a_rule)
{
    // The size test refuses a bare "set:", which names no program.
    return a_rule.rfind("set:", 0) == 0 && a_rule.size() > 4;
}

// The program a "tool:" or "set:" rule runs, empty for the other rules.
std::string program_of(const std::string& a_rule)
{
    // build_sample takes an empty result to mean copy or sound, so parse_manifest has to refuse a
    // "tool:" with no name after it.
    if (a_rule.rfind("tool:", 0) == 0)
        return a_rule.substr(5);
    return is_set(a_rule) ? a_rule.substr(4) : std::string();
}

// Makes one shell word of a path, spaces and all. Within single quotes just the quote itself is
// special, so it closes the quotes, adds an escaped one and opens them again: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& a_text)
{
    std::string out = "'";
    for (char c : a_text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The time and size of a file as the state records them ("-" when it is missing), so any change
// of a source or a tool is seen, whichever way its clock moved.
std::string stamp_of(const fs::path& a_path)
{
    // The error code keeps a missing file from throwing. A tool that is not there yet therefore
    // has a stamp too, and its arrival changes the recipe.
    std::error_code ec;
    const auto time = fs::last_write_time(a_path, ec);
    if (ec)
        return "-";
    const auto size = fs::file_size(a_path, ec);
    return std::to_string(time.time_since_epoch().count()) + ":" + std::to_string(ec ? 0 : size);
}

// The stamp of a source: of the file, or of every file in a folder (names with their stamps, in
// name order), so that adding, removing or changing a picture of a folder is seen.
std::string source_stamp(const fs::path& a_path)
{
    if (!fs::is_directory(a_path))
        return stamp_of(a_path);
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(a_path))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // Folders are walked in no fixed order; without the sort an unchanged folder could give a
    // different stamp and be built again.
    std::sort(files.begin(), files.end());
    std::string stamp = "dir";
    // A folder of 1.txt (4 bytes) and 2.txt (3 bytes) gives "dir;1.txt=T1:4;2.txt=T2:3", T1 and T2
    // being their times; an empty folder gives just "dir".
    for (const fs::path& file : files)
        stamp += ";" + fs::relative(file, a_path).generic_string() + "=" + stamp_of(file);
    return stamp;
}

// What a target was made from, as the state file keeps it: its line and the stamps of its
// sources and tool.
std::string recipe(const ManifestItem& a_item, const std::vector<fs::path>& a_sources, const fs::path& a_tool)
{
    std::string stamps;
    for (const fs::path& source : a_sources)
        stamps += source_stamp(source) + " ";
    // The place must stay the first word: build_sample looks for "archive" at the start of an old
    // line to learn where the old output lies. A copied 6-byte a.lua gives "loose copy a.lua T:6
    // ", with nothing for the tool.
    return std::string(a_item.archived ? "archive" : "loose") + " " + a_item.rule + " " + a_item.source + " " + stamps
           + (a_tool.empty() ? "" : stamp_of(a_tool));
}

// Archived targets get a file of their own under .build/archive, so that packing can read
// unchanged entries back without making them again.
fs::path output_of(bool a_archived, const std::string& a_target, const fs::path& a_out_dir)
{
    return (a_archived ? a_out_dir / ".build" / "archive" : a_out_dir) / a_target;
}

std::map<std::string, std::string> read_state(const fs::path& a_path)
{
    // With no state file the map stays empty, and every target then counts as new.
    std::map<std::string, std::string> state;
    std::ifstream in(a_path);
    std::string line;
    while (std::getline(in, line)) {
        // The first tab ends the target name; a line without a tab is skipped.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            state[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return state;
}

void write_state(const fs::path& a_path, const std::map<std::string, std::string>& a_state)
{
    std::string text;
    for (const auto& [target, line] : a_state)
        text += target + "\t" + line + "\n";
    write_file_bytes(a_path, text_bytes(text));
}

// Makes one target's bytes by its rule.
void make_target(const ManifestItem& a_item, const std::vector<fs::path>& a_sources, const fs::path& a_output,
                 const fs::path& a_tool_dir)
{
    // Copy and sound use the first source alone, as parse_manifest lets them have just one.
    if (a_item.rule == "copy") {
        write_file_bytes(a_output, read_file_bytes(a_sources.front()));
    } else if (a_item.rule == "sound") {
        const std::vector<uint8_t> text = read_file_bytes(a_sources.front());
        write_file_bytes(a_output, sound_description_to_ogg(std::string(text.begin(), text.end())));
    } else {
        const fs::path tool = a_tool_dir / program_of(a_item.rule);
        // A set's output is itself the folder to fill, while a tool's output is a file whose
        // parent folder must exist before the tool runs.
        fs::create_directories(is_set(a_item.rule) ? a_output : a_output.parent_path());
        // The sources go in manifest order and the output comes last: head.txt+texts runs as
        // 'TOOLS/head' 'SAMPLE/head.txt' 'SAMPLE/texts' 'OUT/out.txt'.
        std::string command = shell_quote(tool.string());
        for (const fs::path& source : a_sources)
            command += " " + shell_quote(source.string());
        command += " " + shell_quote(a_output.string());
        // A tool reports failure by its exit status alone; build_sample puts the source's name
        // before this text.
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error(tool.filename().string() + " failed");
    }
}

} // namespace

std::vector<std::string> ManifestItem::sources() const
{
    // "a.txt+texts" is cut at index 5 into "a.txt" and "texts". The part after the last '+' is
    // added even when empty, so the list has at least one entry, and "a.lua+" gives an empty path
    // that parse_manifest refuses.
    std::vector<std::string> paths;
    size_t start = 0;
    for (size_t plus; (plus = source.find('+', start)) != std::string::npos; start = plus + 1)
        paths.push_back(source.substr(start, plus - start));
    paths.push_back(source.substr(start));
    return paths;
}

// Checks what can be told from the text alone; whether the sources exist is left to build_sample.
// The first bad line throws, so no partial list comes back.
std::vector<ManifestItem> parse_manifest(const std::string& a_text, const std::string& a_name)
{
    std::vector<ManifestItem> items;
    // Target (with its sources for a set) to the line that first made it, for the message about a
    // duplicate.
    std::map<std::string, int> seen;
    for (const DescriptionLine& statement : description_lines(a_text)) {
        const int number = statement.line;
        const std::vector<std::string>& words = statement.words;
        const std::string where = a_name + ":" + std::to_string(number) + ": ";
        if (words.size() != 4)
            throw std::invalid_argument(where + "expected PLACE RULE SOURCE TARGET");
        ManifestItem item;
        if (words[0] != "loose" && words[0] != "archive")
            throw std::invalid_argument(where + "place '" + words[0] + "' is neither loose nor archive");
        item.archived = words[0] == "archive";
        item.rule = words[1];
        const bool tool = item.rule.rfind("tool:", 0) == 0 && item.rule.size() > 5;
        const bool set = is_set(item.rule);
        if (item.rule != "copy" && item.rule != "sound" && !tool && !set)
            throw std::invalid_argument(where + "unknown rule '" + item.rule + "'");
        item.source = words[2];
        item.target = words[3];
        // Targets are joined to the output folder and old ones are deleted there, so a path
        // leading out of it must not pass. Refusing a leading dot also keeps targets out of
        // .build. The test for ".." is a plain text search, so "a..b" is refused as well.
        if (item.target.find("..") != std::string::npos || item.target.front() == '/'
            || item.target.find('\\') != std::string::npos || item.target.front() == '.')
            throw std::invalid_argument(where + "target '" + item.target + "' must be a plain relative path");
        const bool star = item.target == "*" || (item.target.size() > 2 && item.target.ends_with("/*"));
        // Throws both ways round: a set needs a star to take its many names, and other rules must
        // not have one.
        if (set != star)
            throw std::invalid_argument(where + "target '" + item.target
                                        + (set ? "' of a set must be * or DIR/*" : "' must name one file"));
        const std::vector<std::string> sources = item.sources();
        for (const std::string& path : sources)
            if (path.empty() || path.find("..") != std::string::npos || path.front() == '/')
                throw std::invalid_argument(where + "source '" + path + "' must lie under the sample folder");
        if (sources.size() > 1 && !tool && !set)
            throw std::invalid_argument(where + "rule '" + item.rule + "' takes one source");
        // Sets sharing a target are told apart by their sources; what they make is checked file
        // by file when they run.
        if (const auto [it, fresh] = seen.emplace(set ? item.target + " " + item.source : item.target, number); !fresh)
            throw std::invalid_argument(where + "target '" + item.target + "' is already made on line "
                                        + std::to_string(it->second));
        item.line = number;
        items.push_back(item);
    }
    return items;
}

// Runs in four steps: read the manifest, key and old state; make or keep each target; delete what
// is no longer made; pack the archive if needed. An exception on the way leaves state.txt as it
// was, so the next run compares with the last finished one.
SampleBuildResult build_sample(const SampleBuildOptions& a_options)
{
    const fs::path manifest_path = a_options.sample_dir / "manifest.txt";
    const std::vector<uint8_t> manifest_bytes = read_file_bytes(manifest_path);
    const std::vector<ManifestItem> items
        = parse_manifest(std::string(manifest_bytes.begin(), manifest_bytes.end()), manifest_path.string());

    const std::vector<uint8_t> key_bytes = read_file_bytes(a_options.key_file);
    if (key_bytes.size() < kKeyLength)
        throw std::runtime_error(a_options.key_file.string() + ": a name key needs " + std::to_string(kKeyLength)
                                 + " bytes");
    // Bytes after the 58th, such as a line end, are not part of the key.
    const std::string key(key_bytes.begin(), key_bytes.begin() + kKeyLength);

    const fs::path work = a_options.out_dir / ".build";
    const fs::path state_path = work / "state.txt";
    // Shrinks as the loop goes: each target met is erased, and what remains at the end is treated
    // as dropped. A branch that keeps a target must therefore erase its entry, or the output is
    // deleted.
    std::map<std::string, std::string> old_state = read_state(state_path);
    std::map<std::string, std::string> new_state;
    SampleBuildResult result;
    // Set when an archived entry is made again, added, moved or dropped; it stays set for the rest
    // of the run.
    bool repack = false;
    std::set<std::string> made;                             // every target name, sets' files too
    std::vector<std::pair<std::string, fs::path>> archived; // archive entries and their bytes' file

    for (const ManifestItem& item : items) {
        std::vector<fs::path> sources;
        for (const std::string& path : item.sources())
            sources.push_back(a_options.sample_dir / path);
        const fs::path& source = sources.front();
        const fs::path output = output_of(item.archived, item.target, a_options.out_dir);
        const std::string where = manifest_path.string() + ":" + std::to_string(item.line) + ": ";
        for (const fs::path& path : sources) {
            // Just rules with a program may take a folder; copy and sound need a regular file.
            const bool folder_ok = !program_of(item.rule).empty() && fs::is_directory(path);
            if (!fs::is_regular_file(path) && !folder_ok)
                throw std::runtime_error(where + "no source " + path.string());
        }
        const fs::path tool = program_of(item.rule).empty() ? fs::path() : a_options.tool_dir / program_of(item.rule);
        const std::string made_from = recipe(item, sources, tool);
        if (is_set(item.rule)) {
            // The set's program makes its files in a folder of its own; each file is then a
            // target like any other, kept in the state so that files the set stops making go.
            std::string folder_name = (item.target == "*" ? std::string("top") : item.target) + "_" + item.source;
            for (char& c : folder_name)
                if (c == '/' || c == '*' || c == '+')
                    c = '_';
            const fs::path folder = work / "sets" / folder_name;
            // The set's own entry says whether its program must run; the files it makes have
            // entries of their own under their plain names.
            const std::string key = "set " + item.target + " " + item.source;
            const auto found = old_state.find(key);
            const bool fresh = found == old_state.end() || found->second != made_from || !fs::is_directory(folder);
            if (fresh) {
                std::error_code ec;
                // The folder goes before the program runs, or files it made last time and makes no
                // longer would be picked up below.
                fs::remove_all(folder, ec);
                try {
                    make_target(item, sources, folder, a_options.tool_dir);
                } catch (const std::exception& e) {
                    throw std::runtime_error(source.string() + ": " + e.what());
                }
                if (a_options.log)
                    a_options.log(item.target);
                // A set counts once, however many files it makes.
                ++result.built;
            } else {
                ++result.kept;
            }
            new_state[key] = made_from;
            if (found != old_state.end())
                old_state.erase(found);
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            // Sorting gives the archive entries the same order on each run.
            std::sort(files.begin(), files.end());
            const std::string prefix = item.target.substr(0, item.target.size() - 1);
            for (const fs::path& file : files) {
                const std::string name = prefix + fs::relative(file, folder).generic_string();
                // What a set makes is known only after it has run, so clashes with earlier targets
                // are caught here and not in parse_manifest.
                if (!made.insert(name).second)
                    throw std::runtime_error(where + source.string() + " makes '" + name + "', which is already made");
                const fs::path output = output_of(item.archived, name, a_options.out_dir);
                const auto old = old_state.find(name);
                // The name was made from something else before. Its old output is removed where
                // the old line says it lay, which may be the other place.
                if (old != old_state.end() && old->second != made_from) {
                    std::error_code ec;
                    fs::remove(output_of(old->second.rfind("archive", 0) == 0, name, a_options.out_dir), ec);
                    repack = repack || old->second.rfind("archive", 0) == 0;
                }
                // Archived files are packed straight from the set's folder; loose ones are copied
                // out when the set ran or the copy has gone.
                if (item.archived) {
                    archived.emplace_back(name, file);
                    repack = repack || fresh || old == old_state.end();
                } else if (fresh || !fs::exists(output)) {
                    write_file_bytes(output, read_file_bytes(file));
                }
                new_state[name] = made_from;
                if (old != old_state.end())
                    old_state.erase(old);
            }
            continue;
        }
        // Two single targets of one name were refused by parse_manifest, so a clash here comes
        // from a set earlier in the manifest.
        if (!made.insert(item.target).second)
            throw std::runtime_error(where + "target '" + item.target + "' is already made by a set");
        // Noted before the file is made, as its bytes are read only at packing. Kept entries must
        // be listed too, since the archive is written whole.
        if (item.archived)
            archived.emplace_back(item.target, output);
        const auto found = old_state.find(item.target);
        if (found != old_state.end() && found->second != made_from) {
            // Made otherwise before: the old output goes first (it may lie in the other place).
            std::error_code ec;
            fs::remove(output_of(found->second.rfind("archive", 0) == 0, item.target, a_options.out_dir), ec);
            repack = repack || found->second.rfind("archive", 0) == 0;
        }
        // The output is checked as well as the recipe, so a file deleted by hand is made again
        // although its sources are unchanged.
        if (found == old_state.end() || found->second != made_from || !fs::exists(output)) {
            try {
                make_target(item, sources, output, a_options.tool_dir);
            } catch (const std::exception& e) {
                throw std::runtime_error(source.string() + ": " + e.what());
            }
            if (a_options.log)
                a_options.log(item.target);
            ++result.built;
            repack = repack || item.archived;
        } else {
            ++result.kept;
        }
        new_state[item.target] = made_from;
        if (found != old_state.end())
            old_state.erase(found);
    }

    // Whatever the manifest no longer makes goes.
    for (const auto& [target, line] : old_state) {
        // Files that are already gone are no error. Entries of dropped sets come by here too; they
        // name no output, but an archived one still causes a repack.
        std::error_code ec;
        fs::remove(output_of(line.rfind("archive", 0) == 0, target, a_options.out_dir), ec);
        repack = repack || line.rfind("archive", 0) == 0;
    }

    const fs::path archive = a_options.out_dir / kArchive;
    const fs::path key_out = a_options.out_dir / kKeyName;
    std::error_code ec;
    // The key beside the archive is compared with the wanted one, so a new key repacks even when
    // no target changed.
    const bool key_same = fs::exists(key_out, ec) && read_file_bytes(key_out) == std::vector<uint8_t>(key.begin(), key.end());
    const bool any_archived = !archived.empty();
    if (repack || !key_same || (any_archived && !fs::exists(archive, ec))) {
        std::vector<DataTreeFile> files;
        // All entries are read again, the kept ones included, in manifest order.
        for (const auto& [name, file] : archived)
            files.push_back({name, read_file_bytes(file), true});
        // Both old files go first, so that nothing packed earlier outlasts the new list of entries
        // or the new key.
        fs::remove(archive, ec);
        fs::remove(key_out, ec);
        write_data_tree(a_options.out_dir, files, key, kArchive);
        // Stays false when no target is archived, even if a changed key led here.
        result.packed = any_archived;
    }
    // Comes after all outputs and the archive are written, so the state describes just finished
    // work.
    write_state(state_path, new_state);
    return result;
}

} // namespace datakit
