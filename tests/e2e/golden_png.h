// Comparing the frames an end-to-end run saved with the golden images of tests/golden.
#pragma once

#include <filesystem>
#include <string>

namespace e2e {

// Compares the PNG a_got with tests/golden/NAME exactly; TSL_UPDATE_GOLDEN=1 copies it there
// instead (look at every changed image before committing it).
void expect_golden_png(const std::filesystem::path& a_got, const std::string& a_name);

} // namespace e2e
