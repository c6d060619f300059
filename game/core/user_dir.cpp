/*
 * Builds the path of the user folder from the documents folder, creates its levels and clears
 * temporary files left in it. The documents folder is asked for on each call and no path is kept,
 * so a changed folder takes effect with the next call.
 */
#include "game/core/user_dir.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/app/path.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"

namespace {

// Outermost first: each name is joined to the path made so far.
const char* const kFolders[] = {"VELM WORKS", "Tessaline"};

std::string user_folder_path()
{
    std::string path = plat::documents_folder();
    for (const char* folder : kFolders)
        path = qpath_join(path.c_str(), folder);
    return path;
}

} // namespace

void tslUserDir_Create()
{
    std::string path = plat::documents_folder();
    for (const char* folder : kFolders) {
        path = qpath_join(path.c_str(), folder);
        // The parent comes before its child. A failure does not end the loop, since a folder that
        // already exists is one too.
        if (!plat::create_directory(path))
            qlog_printf("%s\n", qerr_code_text(plat::last_error()).c_str());
    }
}

std::string tslUserDir_GetPath(const char* a_file)
{
    return qpath_join(user_folder_path().c_str(), a_file);
}

void tslUserDir_RemoveStaleTemporaries(std::initializer_list<const char*> a_files)
{
    plat::remove_stale_replacing_files(user_folder_path(), [&](std::string_view a_name) {
        for (const char* file : a_files)
            if (a_name == file)
                return true;
        return false;
    });
    // A file the player made a link is written beside the file the link leads to, and so are
    // its temporary files.
    for (const char* file : a_files) {
        std::string named = tslUserDir_GetPath(file);
        // One kind of slash, so that the comparison and the split below work.
        std::replace(named.begin(), named.end(), '\\', '/');
        const std::string target = plat::replaced_file(named);
        // An unchanged path is no link, and its folder was dealt with above.
        if (target == named)
            continue;
        const size_t slash = target.find_last_of('/');
        // "/a/b.ini" gives "/a", "/b.ini" gives "/", and a bare name gives ".".
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
        const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
        plat::remove_stale_replacing_files(folder, [&](std::string_view a_name) { return a_name == name; });
    }
}
