// Feeds arbitrary bytes to the replay reader. A bad header is the reader's fatal stop, so only
// inputs whose header passes reach the player; every record after it must read as a whole record
// or as a zero state, without reading outside the data.
#include <cstdint>
#include <cstdlib>

#include "engine/app/log.h"
#include "engine/input/replay.h"
#include "engine/io/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qerr_flags = 0;
        return true;
    }();
    (void)quiet;
    if (size > (1u << 20))
        return 0;
    QMemoryStream* stream = QMemoryStream::create_from_buffer("fuzz.rep", data, static_cast<int32_t>(size));
    int32_t seed = 0;
    if (qreplay_read_header(stream, &seed) == QReplayHeader::ok && stream->seek(0, 0)) {
        auto* player = new QReplayPlayer(stream);
        if (player->getseed() != seed)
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
            std::abort();  // the data must be used up by now
        player->release();
    }
    stream->release();
    return 0;
}
