/*
 * Computes the icon in one pass: a pixel's distance from the centre gives its alpha, its row and
 * column its colour.
 */
#include "game/core/app_icon.h"

#include <cmath>

std::vector<uint32_t> tslApp_IconPixels()
{
    // A teal disc with a white "T" across it; the edge pixels fade for a smooth outline.
    constexpr float kCentre = (tslApp_IconSize - 1) / 2.0f;
    constexpr float kRadius = tslApp_IconSize / 2.0f - 1.0f;
    std::vector<uint32_t> pixels(static_cast<size_t>(tslApp_IconSize * tslApp_IconSize), 0);
    for (int32_t y = 0; y < tslApp_IconSize; ++y) {
        for (int32_t x = 0; x < tslApp_IconSize; ++x) {
            const float distance = std::hypot(x - kCentre, y - kCentre);
            // Cover falls from 1 to 0 across one pixel: at radius 15, distance 14.5 gives 1, 15
            // gives 0.5 (alpha 128), 15.5 gives 0.
            const float cover = std::fmin(1.0f, std::fmax(0.0f, kRadius + 0.5f - distance));
            if (cover <= 0.0f)
                continue;
            // These fixed bounds suit size 32 only: columns 7-24 and 14-17 both centre on 15.5.
            const bool bar = y >= 8 && y <= 11 && x >= 7 && x <= 24;
            const bool stem = x >= 14 && x <= 17 && y >= 8 && y <= 24;
            const uint32_t rgb = (bar || stem) ? 0xFFFFFFu : 0x1E8C8Cu;
            const auto alpha = static_cast<uint32_t>(std::lround(cover * 255.0f));
            pixels[static_cast<size_t>(y * tslApp_IconSize + x)] = (alpha << 24) | rgb;
        }
    }
    return pixels;
}
