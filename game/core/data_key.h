// The data archive's name key on the game's side. The archive's scrambled entry names can only
// be read with its key file; a player who owns the game recovers it once with the tool tsl-key.
// The key file is looked for beside the archive and, for data folders the player cannot write
// to, in the user folder.
#pragma once

#include <string>

// The data archive the game reads after the loose files.
inline constexpr const char* kTslDataArchive = "./data_t.dat";

// Lets the data sources find archive key files in the user folder too. Called once at start-up,
// before any data is read.
void tslDataKey_AddUserFolder();
// Empty when a_archive can be read as it is (no archive, no scrambled names, or a key file that
// holds the archive's whole key); otherwise the message that says what is wrong with the key file
// (none, too short, there but not to be opened, with the cause, or the key of another archive) and
// which command recovers the key.
std::string tslDataKey_KeyMessage(const char* a_archive);
// Empty when a_archive is there and holds entries; otherwise the message that says what is
// wrong with it (missing, empty, or there but not to be opened, with the cause) and what to do. Data may be all loose
// files, so this is said only when a data file is not found.
std::string tslDataKey_ArchiveMessage(const char* a_archive);
