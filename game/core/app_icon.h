// The game's window icon, drawn by the program itself.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t tslApp_IconSize = 32;

// tslApp_IconSize x tslApp_IconSize ARGB pixels, rows from the top.
std::vector<uint32_t> tslApp_IconPixels();
