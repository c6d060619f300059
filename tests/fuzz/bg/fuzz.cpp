// Reads arbitrary bytes as a background and as a line list, and removes a line from what loads.
#include <cstdint>

#include "engine/anim/background.h"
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
    auto* bg = new QBackground;
    if (bg->load(strm, &fault) && bg->m_lines) {
        bg->m_lines->first();
        bg->m_lines->remove(0);
    }
    bg->release();
    strm->seek(0, 0);
    QLoadFault list_fault;
    if (VwLINELIST* list = VwLINELIST::create_from_stream(strm, &list_fault))
        delete list;
    strm->release();
    return 0;
}
