#include "tests/e2e/golden_png.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/process.h"
#include "tools/datakit/png_image.h"

namespace e2e {

void expect_golden_png(const std::filesystem::path& a_got, const std::string& a_name)
{
    const std::filesystem::path golden = std::filesystem::path(TSL_GOLDEN_DIR) / a_name;
    const std::string got_bytes = file_text(a_got);
    ASSERT_FALSE(got_bytes.empty()) << a_got;
    const char* update = std::getenv("TSL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::copy_file(a_got, golden, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    const std::string want_bytes = file_text(golden);
    ASSERT_FALSE(want_bytes.empty()) << "missing golden image " << golden;
    const datakit::PngPicture got = datakit::png_decode({got_bytes.begin(), got_bytes.end()});
    const datakit::PngPicture want = datakit::png_decode({want_bytes.begin(), want_bytes.end()});
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    size_t diff = 0;
    for (size_t i = 0; i < got.argb.size(); ++i)
        diff += got.argb[i] != want.argb[i];
    EXPECT_EQ(diff, 0u) << a_name << ": " << diff << " pixels differ";
}

} // namespace e2e
