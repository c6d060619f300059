/*
 * Builds the texts that tell a player why the data archive cannot be used. The key message and the
 * archive message each test one cause after another and return at the first that holds, so the
 * order of the tests decides what is said; an empty string means nothing to report. Both hand a
 * failing read to the same helper. The functions only return text, so showing it is left to the
 * caller.
 */
#include "game/core/data_key.h"

#include <filesystem>

#include "engine/io/archive_scan.h"
#include "engine/io/loose_files.h"
#include "engine/io/search_paths.h"
#include "engine/io/stream.h"
#include "game/core/user_dir.h"

void tslDataKey_AddUserFolder()
{
    // The folder comes from the same call that builds the second command's -o path in
    // tslDataKey_KeyMessage, so a key written there is found at the next start.
    qfs_add_key_folder(tslUserDir_GetPath("").c_str());
}

namespace {

// The closing lines of a message about a key file that is there but cannot serve: the command that
// writes the archive's key over it.
std::string recover_again(const std::string& a_archive, const std::string& a_found,
                          const char* a_advice = "Recover the key again")
{
    // The -o path is the key file that was found, so the command replaces that very file. Both
    // paths are quoted because they may contain spaces.
    return std::string(a_advice) + " with the command\n"
           "    tsl-key \""
           + a_archive + "\" -o \"" + a_found
           + "\"\n"
             "then start the game again.\n";
}

} // namespace

// The text begins with the quoted path, so a caller puts its own words and a space in front of it,
// as in "The data archive " or "its key file ".
std::string tslDataKey_ReadFailureLines(const std::string& a_file, int32_t a_code)
{
    return "\"" + a_file + "\" cannot be read: " + qio_error_cause(a_code)
           + "\nCheck the disk or the device that holds it, then start the game again.\n";
}

std::string tslDataKey_KeyMessage(const char* a_archive)
{
    // A foreign key can have the full length, so it is told apart here by the names it yields; the
    // size report further down would not describe it.
    if (qfs_archive_key_misfits(a_archive)) {
        const std::string archive = qio_full_path(a_archive);
        const std::string found = qio_full_path(qfs_find_key_file(a_archive));
        return "The data archive \"" + archive + "\" has scrambled entry names and its key file \"" + found
               + "\" does not belong to it: the names it unscrambles are not file names (it is the key of another "
                 "archive, or it was changed).\n"
               + recover_again(archive, found);
    }
    if (!qfs_archive_needs_key(a_archive))
        return {};
    const std::string archive = qio_full_path(a_archive);
    // A key file that is there holds fewer bytes than a key (qfs_archive_needs_key).
    const std::string found_path = qfs_find_key_file(a_archive);
    if (!found_path.empty()) {
        const std::string found = qio_full_path(found_path);
        // Tested before the size: a file that cannot be opened may well hold a whole key, so the
        // advice starts with making it readable.
        if (const std::string cause = qio_open_failure(found_path); !cause.empty())
            return "The data archive \"" + archive + "\" has scrambled entry names and its key file \"" + found
                   + "\" cannot be opened: " + cause
                   + "\n" + recover_again(archive, found, "Make the key file readable, or recover the key again");
        // Returns without the recovery command, because a failing medium says nothing about the
        // key itself.
        if (const int32_t code = qfs_key_file_read_error(a_archive))
            return "The data archive \"" + archive + "\" has scrambled entry names and its key file "
                   + tslDataKey_ReadFailureLines(found, code);
        // With an error_code, file_size does not throw; if it fails, the message says "no bytes"
        // instead of a number.
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(found, error);
        return "The data archive \"" + archive + "\" has scrambled entry names and its key file \"" + found
               + "\" holds " + (error ? std::string("no") : std::to_string(size)) + " bytes instead of the "
               + std::to_string(kQZipKeyLength)
               + " of a key.\n"
               + recover_again(archive, found);
    }
    // For "data_t.dat" this is "data_t.key", the name also used for the copy in the user folder.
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

std::string tslDataKey_ArchiveMessage(const char* a_archive)
{
    // A null archive name is treated as an empty one here and in the next line.
    const std::string archive = qio_full_path(a_archive ? a_archive : "");
    const std::string existing = qio_existing_path(a_archive ? a_archive : "");
    if (existing.empty())
        return "The data archive \"" + archive
               + "\" does not exist.\n"
                 "Start the game in the folder that holds the game's data and its archive \""
               + qio_file_name(archive) + "\".\n";
    // Caught before the scan, where a null stream would count as 0 bytes without entries and be
    // reported as an empty archive.
    if (const std::string cause = qio_open_failure(existing); !cause.empty())
        return "The data archive \"" + archive + "\" cannot be opened: " + cause
               + "\n"
                 "Make it readable, or copy the game's \""
               + qio_file_name(archive) + "\" there again, then start the game again.\n";
    QFileStream* file = QFileStream::create_from_file(qio_fopen(existing, "rb"), a_archive);
    const int64_t size = file ? file->getsize() : 0;
    // The scan does the reading, so the stream's read error is asked for after it, and both before
    // the stream is released.
    const bool entries = file && !qzip_scan_headers(file).m_entries.empty();
    const int32_t read_error = file ? file->read_error() : 0;
    qref_release(file);
    // A read error outranks the scan's result: it is reported even when some entries were found.
    if (read_error)
        return "The data archive " + tslDataKey_ReadFailureLines(archive, read_error);
    if (entries)
        return {};
    return "The data archive \"" + archive + "\" holds no entries (it is " + std::to_string(size)
           + " bytes long).\n"
             "Copy the game's \""
           + qio_file_name(archive) + "\" there again, then start the game again.\n";
}
