// The rectangle shared by the platform libraries: {left, top, right, bottom} in pixels.
#pragma once

#include <algorithm>
#include <cstdint>

namespace plat {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

inline bool is_empty(const Rect& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// The overlap of both; empty (possibly with right < left or bottom < top) when they do not meet.
inline Rect intersect(const Rect& a, const Rect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The smallest rectangle holding both.
inline Rect unite(const Rect& a, const Rect& b)
{
    if (is_empty(a))
        return b;
    if (is_empty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

inline bool contains(const Rect& outer, const Rect& inner)
{
    return is_empty(inner)
           || (outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right
               && outer.bottom >= inner.bottom);
}

} // namespace plat
