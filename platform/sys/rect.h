// The rectangle shared by the platform libraries: {left, top, right, bottom} in pixels.
#pragma once

#include <cstdint>

namespace plat {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

} // namespace plat
