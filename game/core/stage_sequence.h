// The stage sequence: the document "stageseq_trial.jml" with a cursor over the "scene" entries of
// its "seq" element, and the readers of those entries. Readers that take an id look up the
// "scene" whose "id" attribute is that id written in plain decimal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/xml.h"

inline constexpr const char* tslStageSeq_FileName = "stageseq_trial.jml";

struct tslStageSequence {
    int32_t m_cursor = 0;            // index of the current "scene" among those of "seq"
    std::unique_ptr<QXmlNode> m_doc; // the parsed document (its root element)
};

// Attribute kinds of tslStageSeq_GetSceneAttr.
enum : int32_t {
    tslStageSeqAttr_Intermission = 0,
    tslStageSeqAttr_IntermissionBg = 1,
    tslStageSeqAttr_HasStart = 2,
    tslStageSeqAttr_HasClear = 3,
};

// The "id" of the scene at the cursor; 0 without a document; -1 past the end, without "seq", or
// when the cursor was lost by a seek to an id the sequence lacks.
int32_t tslStageSeq_GetSceneId(tslStageSequence* a_sequence);
// Moves the cursor to the scene with the id. An id the sequence lacks, or one of more than three
// decimal digits, is reported and leaves the cursor lost (-1), so the factory makes the title.
void tslStageSeq_Seek(tslStageSequence* a_sequence, int32_t a_id);
bool tslStageSeq_GetMap(int32_t a_id, tslStageSequence* a_sequence, std::string* a_out);
bool tslStageSeq_GetClock(int32_t a_id, tslStageSequence* a_sequence, int32_t* a_hour, int32_t* a_minute);
// "intermission", "intermission_bg", "hasstart" or "hasclear" by kind; null when missing.
const char* tslStageSeq_GetSceneAttr(int32_t a_id, tslStageSequence* a_sequence, int32_t a_kind);
// That attribute as a number; 1 when missing, empty or not a whole number.
int32_t tslStageSeq_GetSceneAttrInt(int32_t a_id, tslStageSequence* a_sequence, int32_t a_kind);
// The id of the first scene whose "map", cut at its first "_", equals the map name cut the same
// way; -1 when none.
int32_t tslStageSeq_FindSceneIdByMap(const char* a_map, tslStageSequence* a_sequence);
// "<script>.lua"; false (and an empty text) when the scene or its "script" is missing.
bool tslStageSeq_GetScriptFile(int32_t a_id, tslStageSequence* a_sequence, std::string* a_out);
// "level" as a number; -1 when it or the scene is missing.
int32_t tslStageSeq_GetLevel(int32_t a_id, tslStageSequence* a_sequence);
bool tslStageSeq_GetName(int32_t a_id, tslStageSequence* a_sequence, std::string* a_out);
