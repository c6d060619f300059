// The conversation log: every page the conversation window has shown, with its speaker, in the
// order shown, each conversation ended by a separator record. The pause screen's log page draws
// it. It is emptied whenever a message host is released; it has no bound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct QLayout;

struct tslMessageSpeaker {
    int32_t speakerId = 99; // face speaker id; 99 without a face panel
    int32_t nameId = -1;    // plate id of that side; -1 without a plate
    bool masked = false;
};

struct tslMessageLogEntry {
    std::unique_ptr<QLayout> layout; // null for a separator
    tslMessageSpeaker speaker;
};

extern std::vector<tslMessageLogEntry> tslMessageLog;

// Appends a page when it has printable text; a page of control items only is dropped.
void tslMessageLog_AppendPage(std::unique_ptr<QLayout> a_page, const tslMessageSpeaker& a_speaker);
void tslMessageLog_AppendSeparator();
void tslMessageLog_Clear();

// Draws record a_index at row a_y with alpha a_alpha (0..255): the speaker's face icon, its name
// plate and the page's text. A separator draws nothing.
void tslMessageLog_DrawEntry(int32_t a_index, int32_t a_alpha, int32_t a_y);
