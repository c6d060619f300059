// Plays a layered animation: the pages of a document (page mode) or the layers of one of its
// pages (layer mode) as frames, and draws the current frame with each layer's blend mode taken
// from its name ("@blend=add" and the other tags).
#pragma once

#include <cstdint>
#include <string>

#include "engine/anim/player.h"

class QEdge;
class QEdgePage;
class QEdgeLayer;
class QImg;

class QEdgePlayer : public QBasePlayer {
public:
    explicit QEdgePlayer(QEdge* a_edge = nullptr, int32_t a_page = -1);
    ~QEdgePlayer() override;

    int32_t getframekind(int32_t a_frame) override;
    int32_t getframedelay(int32_t a_frame) override;
    int32_t getframecount() override;
    virtual int32_t getwidth();
    virtual int32_t getheight();

    // Attaches a document (or none) and a page index (-1: page mode) and restarts at the first
    // playable frame with step 1.
    void set(QEdge* a_edge, int32_t a_page);
    // The texture of the current frame (at most one); the count written.
    int32_t get_current_textures(QImg** a_out);
    // Draws the current frame at (x, y); with flags bit 0 the image's top-left corner goes there.
    void draw(int32_t a_x, int32_t a_y, uint32_t a_flags);
    void draw_layer(int32_t a_n);
    int32_t find_visible_layer(int32_t a_n);
    // Saves the blend mode and g_specular, then applies the blend tag the name is, if any.
    void apply_layer_blend(const std::string& a_name);

    QEdge* m_edge = nullptr;
    QEdgePage* m_page = nullptr;
    int32_t m_page_index = -1;

private:
    QEdgePage* current_page();
    QEdgeLayer* current_layer();
    void draw_one(QEdgeLayer* a_layer, int32_t a_x, int32_t a_y, uint32_t a_flags);

    int32_t m_saved_blend = 1;
    uint32_t m_saved_specular = 0;
};
