// tsl-faces' description language.
#include "tools/datakit/face_art.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(FaceSet, DrawsFacesAndPicturesAsEdge2Documents)
{
    // The leading comment line yields no file, so the three statements after it give files 0 to 2.
    const auto files = datakit::build_face_set("# faces\n"
                                               "face nao_a_face01.edg hair 302028 mood happy style long\n"
                                               "face rie_a_face01.edg   # defaults\n"
                                               "picture view.edg 64 48 sky 000080 8080ff sun ffff00\n");
    // Stops the test here on a wrong count, because the lines below index up to files[2].
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "nao_a_face01.edgex");
    EXPECT_EQ(files[1].name, "rie_a_face01.edgex");
    EXPECT_EQ(files[2].name, "view.edgex");
    for (const auto& file : files)
        EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 5), "EDGE2") << file.name;
    // Different looks give different pictures; the same description the same bytes.
    EXPECT_NE(files[0].bytes, files[1].bytes);
    EXPECT_EQ(datakit::build_face_set("face rie_a_face01.edg\n")[0].bytes, files[1].bytes);
}

TEST(FaceSet, WrongStatementsNameTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"face\n", "1: face needs FILE"},
        {"\nface a.png\n", "2: 'a.png' is no plain \"x.edg\" name"},
        {"face a.edg mood sleepy\n", "1: unknown mood 'sleepy'"},
        {"face a.edg style bald\n", "1: unknown style 'bald'"},
        {"face a.edg hair\n", "1: 'hair' needs a value"},
        {"face a.edg hair 12345g\n", "1: '12345g' is no RRGGBB colour"},
        {"face a.edg hat red\n", "1: unknown word 'hat'"},
        {"picture p.edg 30 20\n", "1: the size must be"},
        {"picture p.edg 32\n", "1: picture needs FILE WIDTH HEIGHT"},
        {"photo p.edg\n", "1: unknown statement 'photo'"},
    };
    for (const auto& c : cases) {
        try {
            datakit::build_face_set(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            // rfind from position 0 can match only at the start, so each expected message is a
            // prefix and may leave out the rest, as "1: the size must be" does.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

} // namespace
