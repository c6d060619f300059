// The data folders the benchmarks read from: a folder's loose files and its archive.
#pragma once

#include <filesystem>

#include "engine/io/search_paths.h"

// Makes a_dir the only data folder the file system searches: its loose files first, then the
// entries of its archive "data_t.dat", as the program reads its own data folder.
inline void bench_mount_data(const std::filesystem::path& a_dir)
{
    qfs_clear_paths();
    qfs_add_path(a_dir.c_str());
    qfs_add_path((a_dir / "data_t.dat").c_str());
}

#ifdef TSL_SAMPLE_DIR
// The sample data set built with the benchmarks, as the only data folder.
inline void bench_mount_sample_data()
{
    bench_mount_data(TSL_SAMPLE_DIR);
}
#endif
