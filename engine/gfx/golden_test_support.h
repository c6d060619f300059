// Comparing a picture with a golden image of tests/golden, shared by the device-level image
// tests and the end-to-end runs' saved frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/datakit/png_image.h"
#include "tools/datakit/wave_writer.h"

namespace gfx_test {

// Whether TSL_UPDATE_GOLDEN=1 asks the tests to write their golden images anew.
inline bool updating_goldens()
{
    const char* update = std::getenv("TSL_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

// Compares a_got with the golden image at a_path pixel for pixel; TSL_UPDATE_GOLDEN=1 writes it
// there instead (look at every changed image before committing it).
inline void expect_golden_picture(const datakit::PngPicture& a_got, const std::string& a_path)
{
    if (updating_goldens()) {
        ASSERT_TRUE(datakit::write_bytes(a_path, datakit::png_encode(a_got))) << a_path;
        return;
    }
    std::ifstream in(a_path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden image " << a_path;
    const datakit::PngPicture want
        = datakit::png_decode({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    ASSERT_EQ(want.width, a_got.width);
    ASSERT_EQ(want.height, a_got.height);
    size_t diff = 0;
    for (size_t i = 0; i < a_got.argb.size(); ++i)
        diff += a_got.argb[i] != want.argb[i];
    EXPECT_EQ(diff, 0u) << a_path << ": " << diff << " pixels differ";
}

} // namespace gfx_test
