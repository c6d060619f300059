/*
 * Reads a saved frame, decodes it and leaves the comparison to the gfx golden support.
 */
#include "tests/e2e/golden_png.h"

#include <gtest/gtest.h>

#include "engine/gfx/golden_test_support.h"
#include "tests/e2e/process.h"
#include "tools/datakit/png_image.h"

namespace e2e {

void expect_golden_png(const std::filesystem::path& a_got, const std::string& a_name)
{
    const std::string got_bytes = file_text(a_got);
    // An empty read stops here, before decoding; ASSERT leaves only this function, so the calling
    // test runs on.
    ASSERT_FALSE(got_bytes.empty()) << a_got;
    const datakit::PngPicture got = datakit::png_decode({got_bytes.begin(), got_bytes.end()});
    gfx_test::expect_golden_picture(got, (std::filesystem::path(TSL_GOLDEN_DIR) / a_name).string());
}

} // namespace e2e
