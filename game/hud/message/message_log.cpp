/*
 * Keeps conversation pages and separators in one shared vector and draws a single record on
 * request. Appending takes ownership of the page. A null layout is what marks a separator, so
 * drawing tests for it before touching the rest of the record. Icon, name plate and text are drawn
 * in that order, with colour and blend mode set through shared renderer state.
 */
#include "game/hud/message/message_log.h"

#include "engine/anim/edge.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/layout.h"
#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "game/core/edge_res.h"
#include "game/hud/message/message.h"

std::vector<tslMessageLogEntry> tslMessageLog;

void tslMessageLog_AppendPage(std::unique_ptr<QLayout> a_page, const tslMessageSpeaker& a_speaker)
{
    // Dropping a null page here keeps null layouts reserved for separators.
    if (!a_page || !a_page->has_printable())
        return;
    tslMessageLog.push_back({std::move(a_page), a_speaker});
}

void tslMessageLog_AppendSeparator()
{
    tslMessageLog.push_back({nullptr, tslMessageSpeaker{}});
}

void tslMessageLog_Clear()
{
    tslMessageLog.clear();
}

namespace {

// The layer of page 0 of "history_face.edg" that shows a speaker, -1 for none.
int32_t icon_of_speaker(int32_t a_speaker)
{
    // Parallel to kIcons by index: speaker 97 is at index 7 and gives layer 8, while the default
    // 99 is not listed and gives -1.
    static const int32_t kSpeakers[] = {0, 1, 2, 4, 9, 10, 13, 97, 98};
    static const int32_t kIcons[] = {0, 2, 1, 3, 4, 5, 6, 8, 7};
    for (size_t i = 0; i < std::size(kSpeakers); ++i)
        if (kSpeakers[i] == a_speaker)
            return kIcons[i];
    return -1;
}

void draw_icon(const tslMessageLogEntry& a_entry, int32_t a_alpha, int32_t a_y)
{
    const int32_t icon = icon_of_speaker(a_entry.speaker.speakerId);
    QEdge* faces = icon >= 0 ? tslEdgeRes_Get(56) : nullptr;
    if (!faces || faces->m_pages.empty() || icon >= static_cast<int32_t>(faces->m_pages[0]->m_layers.size()))
        return;
    QImg* image = faces->m_pages[0]->m_layers[static_cast<size_t>(icon)]->m_img;
    if (!image)
        return;
    // Only the low byte counts: 200 becomes 0xC8000000, but 256 would wrap to fully transparent.
    const uint32_t alpha = static_cast<uint32_t>(a_alpha & 0xFF) << 24;
    // A masked speaker is a flat grey silhouette: black plus the added grey.
    g_color = alpha | (a_entry.speaker.masked ? 0x000000u : 0xFFFFFFu);
    g_specular = a_entry.speaker.masked ? 0x666666u : 0;
    g_qvideo->setblend(1);
    qvideo_push_transform();
    qvideo_translate(60.0f, static_cast<float>(a_y), 0.0f);
    // The negative x scale mirrors the face; both axes are doubled.
    qvideo_scale(-2.0f, 2.0f, 1.0f);
    qvideo_drawimage(image, -127, 0);
    qvideo_pop_transform();
    // Reset so a masked speaker's grey is not added to later drawing.
    g_specular = 0;
}

} // namespace

void tslMessageLog_DrawEntry(int32_t a_index, int32_t a_alpha, int32_t a_y)
{
    if (a_index < 0 || a_index >= static_cast<int32_t>(tslMessageLog.size()) || !g_qvideo)
        return;
    const tslMessageLogEntry& entry = tslMessageLog[static_cast<size_t>(a_index)];
    if (!entry.layout)
        return;
    draw_icon(entry, a_alpha, a_y);
    tslMessage_DrawLogNamePlate(entry.speaker.nameId, a_alpha, a_y);
    // Set again because a masked icon leaves the colour black.
    g_color = (static_cast<uint32_t>(a_alpha & 0xFF) << 24) | 0xFFFFFFu;
    g_qvideo->setblend(3);
    tslMessageHost* host = tslMessage_StageHost();
    entry.layout->draw(140, a_y, host ? host->bodyFont : nullptr, host ? host->rubyFont : nullptr);
}
