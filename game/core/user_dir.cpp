#include "game/core/user_dir.h"

#include "engine/app/log.h"
#include "engine/app/path.h"
#include "platform/sys/debug.h"
#include "platform/sys/files.h"

namespace {

const char* const kFolders[] = {"VELM WORKS", "Tessaline"};

} // namespace

void tslUserDir_Create()
{
    std::string path = plat::documents_folder();
    for (const char* folder : kFolders) {
        path = qpath_join(path.c_str(), folder);
        if (!plat::create_directory(path))
            qlog_printf("%s\n", qerr_code_text(plat::last_error()).c_str());
    }
}

std::string tslUserDir_GetPath(const char* a_file)
{
    std::string path = plat::documents_folder();
    for (const char* folder : kFolders)
        path = qpath_join(path.c_str(), folder);
    return qpath_join(path.c_str(), a_file);
}
