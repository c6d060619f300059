// The object factory with the game's own creators: the input's "obj" elements take the place of
// a sample map's object list, and the stage starts on that map (its map-open pass makes what they
// describe, with whatever attributes they hold) and plays a few frames. The first byte chooses
// the map (its lower two bits) and the frames played.
#include <cstdint>
#include <string_view>

#include "tests/fuzz/sample_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sample_stage::setup();
    if (size < 1 || size > 8192)
        return 0;
    const uint8_t head = data[0];
    const int32_t scene = head & 3;
    sample_stage::put_map_objects(scene, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), true);
    // A map document the XML reader refuses ends the game by design (the reader has a target of
    // its own).
    if (!sample_stage::map_readable(scene)) {
        sample_stage::clear_files();
        return 0;
    }
    {
        sample_stage::Stage stage(scene);
        try {
            stage.start();
            stage.frames(2 + ((head >> 2) & 15));
        } catch (const sample_stage::DataFileMissing&) {
            // An object naming a data file that is not there ends the game by design.
        }
    }
    sample_stage::clear_files();
    return 0;
}
