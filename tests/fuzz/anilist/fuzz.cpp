// Reads arbitrary bytes as a .anilist and sets the page blend mode of what loads.
#include <cstdint>

#include "engine/anim/ani.h"
#include "engine/io/stream.h"
#include "tests/fuzz/anim_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    anim_fuzz::setup();
    QLinkedMemoryStream* strm
        = QLinkedMemoryStream::create(static_cast<int32_t>(size), "fuzz", const_cast<uint8_t*>(data));
    QLoadFault fault;
    QAniList* list = QAniList::create(strm, "fuzz", &fault);
    strm->release();
    if (list) {
        list->set_blend(3);
        list->release();
    }
    return 0;
}
