// Feeds arbitrary bytes to the replay reader through the game's own entry, QReplayPlayer::open:
// a bad or cut header is reported and gives no player; every record after a good one must read
// as a whole record or as a zero state, without reading outside the data.
#include <cstdint>
#include <cstdlib>

#include "engine/app/log.h"
#include "engine/input/replay.h"
#include "engine/io/stream.h"
#include "tests/fuzz/fuzz_quiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    if (size > (1u << 20))
        return 0;
    QMemoryStream* stream = QMemoryStream::create_from_buffer("fuzz.rep", data, static_cast<int32_t>(size));
    const bool whole_header = size >= 12;
    if (QReplayPlayer* player = QReplayPlayer::open(stream)) {
        if (!whole_header || player->getseed() < 0)
            std::abort();
        // Every read consumes at least one byte until the end, so size + 2 reads reach it.
        for (size_t i = 0; i < size + 2; ++i) {
            QKeyState state;
            uint32_t user = 1;
            if (!player->read_frame(&state, &user)) {
                const QKeyState zero = {};
                if (user != 0 || __builtin_memcmp(&state, &zero, sizeof(state)) != 0)
                    std::abort();
            }
        }
        QKeyState state;
        uint32_t user = 0;
        if (player->read_frame(&state, &user))
            std::abort(); // the data must be used up by now
        player->release();
    }
    stream->release();
    return 0;
}
