// Shared fixture of the game core's tests: a fresh documents folder holding the user folder, and
// helpers to read and write the files in it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/user_dir.h"
#include "platform/sys/files.h"

// Tests derive from this to run the tslUserDir_ functions on a temporary folder of their own, kept
// in m_root and deleted afterwards.
class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/tsl-core-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        // The override must be set before the folders are created, or they would be made in the
        // real documents folder.
        plat::set_documents_folder_override(m_root);
        tslUserDir_Create();
    }
    void TearDown() override
    {
        plat::set_documents_folder_override("");
        std::error_code ec;
        // With an error code the removal reports failure without throwing, and the test's result
        // stands.
        std::filesystem::remove_all(m_root, ec);
    }
    static std::string user_path(const char* a_name) { return tslUserDir_GetPath(a_name); }
    static std::string read_text(const std::string& a_path)
    {
        // A file that cannot be opened reads as an empty text.
        std::ifstream in(a_path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static std::vector<uint8_t> read_bytes(const std::string& a_path)
    {
        const std::string text = read_text(a_path);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    static void write_bytes(const std::string& a_path, const std::vector<uint8_t>& a_bytes)
    {
        // Replaces earlier contents; the temporary stream closes at the end of the statement, so
        // the bytes can be read back at once.
        std::ofstream(a_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(a_bytes.data()), static_cast<std::streamsize>(a_bytes.size()));
    }
    static size_t files_in(const std::string& a_folder)
    {
        // Counts direct entries, subfolders included, without going into them.
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(a_folder))
            ++count;
        return count;
    }

    std::string m_root;
};
