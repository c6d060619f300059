// The expanding rings of the HUD: the gauge ring when a downloaded item arrives and the rings
// that repeat while a download runs. Generic effects over shared animation 6 in screen space,
// update group 5, the HUD's draw layer; the caller queues them.
#pragma once

#include <cstdint>

class tslCEff2;

// Reads "dlr_s0", "dlr_s1" and "dlr_t" of gauge.lua at every call.
tslCEff2* tslGaugeRing_CreateEffect(int32_t a_x, int32_t a_y);
// Reads the "DownloadingRingEffect..." settings.
tslCEff2* tslGaugeRing_CreateDownloadingEffect(float a_x, float a_y);
