// The data archive's name key on the game's side. The archive's scrambled entry names can only
// be read with its key file; a player who owns the game recovers it once with the tool tsl-key.
// The key file is looked for beside the archive and, for data folders the player cannot write
// to, in the user folder.
#pragma once

#include <cstdint>
#include <string>

// The data archive the game reads after the loose files.
inline constexpr const char* kTslDataArchive = "./data_t.dat";

// Lets the data sources find archive key files in the user folder too. Called once at start-up,
// before any data is read.
void tslDataKey_AddUserFolder();
// Empty when a_archive can be read as it is (no archive, no scrambled names, or a key file that
// holds the archive's whole key); otherwise the message that says what is wrong with the key file
// (none, too short, there but not to be opened, with the cause, or the key of another archive) and
// which command recovers the key; a key file that fails to read is named with the cause instead.
std::string tslDataKey_KeyMessage(const char* a_archive);
// The lines that say a file that is there fails to read (a failing disk, a medium taken away):
// the file, the cause (a_code, a platform error code) and that the medium needs looking at.
// Copying the file again or recovering a key is no help while it fails, so neither is advised.
std::string tslDataKey_ReadFailureLines(const std::string& a_file, int32_t a_code);
// Empty when a_archive is there and holds entries; otherwise the message that says what is
// wrong with it (missing, empty, there but not to be opened or read, with the cause) and what to
// do. Data may be all loose files, so this is said only when a data file is not found.
std::string tslDataKey_ArchiveMessage(const char* a_archive);
