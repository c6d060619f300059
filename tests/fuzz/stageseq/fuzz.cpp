// Parses arbitrary bytes as a stage sequence and runs every reader over the ids it holds.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/stream.h"
#include "game/core/scene.h"
#include "game/core/stage_sequence.h"
#include "tests/fuzz/fuzz_quiet.h"

// Sweeps the readers over cursor positions rather than trusting the one a fresh sequence starts
// with, since how far a document reaches depends on the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tsl_fuzz_quiet();
    // The 1 MiB cap also keeps size inside int32_t for the cast below.
    if (size > (1u << 20))
        return 0;
    QMemoryStream* s = QMemoryStream::create_from_buffer("stageseq_trial.jml", data, static_cast<int32_t>(size));
    tslStageSequence seq;
    seq.m_doc = qxml_parse_stream(s);
    s->release();
    std::string text;
    // Cursor -1 lies before the first entry, and 5 lies past the end of a short sequence.
    for (int32_t cursor = -1; cursor < 6; ++cursor) {
        seq.m_cursor = cursor;
        const int32_t id = tslStageSeq_GetSceneId(&seq);
        // The fixed ids are asked for whether or not the document holds them.
        for (int32_t n : {id, 0, 103, 201}) {
            tslStageSeq_GetMap(n, &seq, &text);
            int32_t hour = 0, minute = 0;
            tslStageSeq_GetClock(n, &seq, &hour, &minute);
            for (int32_t kind = -1; kind < 5; ++kind) {
                tslStageSeq_GetSceneAttr(n, &seq, kind);
                tslStageSeq_GetSceneAttrInt(n, &seq, kind);
            }
            tslStageSeq_GetScriptFile(n, &seq, &text);
            tslStageSeq_GetLevel(n, &seq);
            tslStageSeq_GetName(n, &seq, &text);
        }
        // Looks up whatever text the readers above left behind.
        tslStageSeq_FindSceneIdByMap(text.c_str(), &seq);
        std::unique_ptr<tslCScene> next(tslScene_CreateNext(&seq));
        tslStageSeq_Seek(&seq, id);
    }
    // A parse without a document still goes through the loop, so this pointer may be empty here.
    if (seq.m_doc)
        seq.m_doc->clear();
    return 0;
}
