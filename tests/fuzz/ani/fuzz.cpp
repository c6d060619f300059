// Reads arbitrary bytes as a .ani animation, then steps a page player over what loads, forward
// and backward, through its loop sections and out of them.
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
    QAni* ani = QAni::create(strm, "fuzz", &fault);
    strm->release();
    if (!ani)
        return 0;
    for (QAniPage* page : ani->m_pages)
        page->get_info(0, nullptr);
    QAniPlay* play = QAniPlay::create(ani);
    for (int i = 0; i < 24; ++i) {
        play->step();
        play->is_page_start();
        if (i == 8)
            play->m_leave_loop = true;
        if (i == 12) {
            play->leave_loop();
            play->m_backward = true;
        }
    }
    play->release();
    ani->release();
    return 0;
}
