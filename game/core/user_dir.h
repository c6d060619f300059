// The user folder "VELM WORKS/Tessaline" in the user's documents folder, which holds the log,
// the ini file and the save store.
#pragma once

#include <initializer_list>
#include <string>

// Creates both folders; a folder that cannot be created (one that exists too) is logged.
void tslUserDir_Create();
// Full path of a file in the user folder.
std::string tslUserDir_GetPath(const char* a_file);
// Removes the temporary files the named files of the user folder were being written through when
// a kill stopped an earlier run (files are replaced through a temporary file and a rename); no
// other file of the folder is touched.
void tslUserDir_RemoveStaleTemporaries(std::initializer_list<const char*> a_files);
