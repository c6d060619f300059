// The name key shared by the archive seeder and the fuzz target.
#pragma once

inline constexpr char kFuzzArchiveKey[] = "fuzz-key:0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM";
static_assert(sizeof kFuzzArchiveKey - 1 == 58);

// The names the target asks for: every match rule of the seeds.
inline constexpr const char* kFuzzArchiveNames[] = {
    "Script\\Settings.luabin", "settings.luabin", "Data\\Hashed.bin", "enc.bin", "big.bin", "b.txt",
};
