// The coming-soon screen's advertisement: the loading screen's wallpaper, the main picture, two
// overlay panels and a film strip of frames scrolling at the left, all from "advertise.edg"
// (page 0 the main picture, page 1 the variant's, page 2 the film frames one per layer, pages 3
// and 5 the panels).
#pragma once

#include <cstdint>

#include "engine/app/app.h"

class QEdge;
struct tslWallpaper;

struct tslComingSoonAd {
    QEdge* m_edge = nullptr;
    tslWallpaper* m_wallpaper = nullptr;
    float m_filmOffset = 0.0f;  // y of the strip's first frame, pixels
    float m_filmSpeed = -4.0f;  // pixels per frame
    int32_t m_filmLength = 0;   // the film's frames times the frame height
    QRect m_frame{0, 0, 160, 240}; // the part of each film picture that is shown
    bool m_variant = false;     // the main picture is page 1 instead of page 0
};

// Loads the animation (its layers as textures) and the wallpaper; a missing file ends the
// program. The film is as long as page 2 has layers.
tslComingSoonAd* tslComingSoonAd_Create(bool a_variant, float a_film_speed);
// One frame: the wallpaper zooms and turns, the film scrolls by its speed and, scrolling up,
// wraps by its length as often as needed (it never passes above minus its length).
void tslComingSoonAd_Step(tslComingSoonAd* a_ad);
// The pictures, panels and film strip under a 2D screen of the current target's size.
void tslComingSoonAd_Draw(tslComingSoonAd* a_ad);
// Releases the animation, the wallpaper's texture and the wallpaper, then the advertisement.
void tslComingSoonAd_Release(tslComingSoonAd* a_ad);
