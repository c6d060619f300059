#include "game/core/data_key.h"

#include "engine/io/loose_files.h"
#include "engine/io/search_paths.h"
#include "game/core/user_dir.h"

void tslDataKey_AddUserFolder()
{
    qfs_add_key_folder(tslUserDir_GetPath("").c_str());
}

std::string tslDataKey_MissingMessage(const char* a_archive)
{
    if (!qfs_archive_needs_key(a_archive))
        return {};
    const std::string archive = qio_full_path(a_archive);
    const std::string key_name = qio_file_name(qfs_key_file_beside(a_archive));
    const std::string user_key = tslUserDir_GetPath(key_name.c_str());
    return "The data archive \"" + archive + "\" has scrambled entry names and its key file \"" + key_name
           + "\" is neither beside it nor in the user folder.\n"
             "Recover the key once with the command\n"
             "    tsl-key \""
           + archive
           + "\"\n"
             "or, when the archive's folder cannot be written to,\n"
             "    tsl-key \""
           + archive + "\" -o \"" + user_key
           + "\"\n"
             "then start the game again.\n";
}
