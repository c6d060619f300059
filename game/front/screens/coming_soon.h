// The coming-soon scene that follows the last cleared stage (variant 0) or the end of the idle
// demo (variant 1): a slowly turning wallpaper, the program-code decorations of the loading
// screen and the advertisement. It fades in, waits for button 0 or its timeout, fades out and
// returns to the title. Everything is set up by the constructor.
#pragma once

#include <cstdint>

#include "game/core/scene.h"

struct tslLoadingDeco;
struct tslComingSoonAd;

class tslCComingSoon : public tslCScene {
public:
    // Reads the five "Advertise" settings (a missing one is reported and reads as 0).
    explicit tslCComingSoon(bool a_variant);
    ~tslCComingSoon() override;
    // State 0 starts the fade-in; 1 waits for it, then arms the timer; 2 waits for button 0 or
    // the timer's end and starts the fade-out; 3 waits for it and returns a new title.
    tslCScene* Step() override;
    void Draw() override;
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}

    int32_t m_state = 0;
    tslLoadingDeco* m_deco = nullptr;
    tslComingSoonAd* m_ad = nullptr;
    int32_t m_timer = 0;   // frames left in state 2
    int32_t m_timeout = 0; // seconds
};

// The new scene; a_variant 1 shows the main picture of page 1.
tslCScene* tslComingSoon_Create(int32_t a_variant);
