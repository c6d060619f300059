// The user folder "VELM WORKS/Tessaline" in the user's documents folder, which holds the log,
// the ini file and the save store.
#pragma once

#include <string>

// Creates both folders; a folder that cannot be created (one that exists too) is logged.
void tslUserDir_Create();
// Full path of a file in the user folder.
std::string tslUserDir_GetPath(const char* a_file);
