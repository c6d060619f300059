// The phone-call panel of the top HUD panel: the panel, both speakers' name plates and a row of
// dots that fills in turn, while a ringing sound and an expanding ring repeat until answered.
#pragma once

#include <cstdint>

#include "engine/app/app.h"
#include "engine/script/lua_binding.h"

struct tslCallIndicator {
    float x = 0.0f; // cl_pos
    float y = 0.0f;
    int32_t frameCounter = -1;
    bool ringing = true;
    int32_t left = 0; // speaker ids
    int32_t right = 0;
    float scale = 0.0f;    // cl_scl
    QRect panel;           // cl_img, in the character sheet
    QRect dot;             // cl_iimg
    int32_t dotX = 0;      // cl_ix
    int32_t dotFrames = 0; // cl_iint
    int32_t dotCount = 0;  // cl_icnt
    int32_t dotStep = 0;   // cl_ixstp
    QLuaPoint effectPos;   // cl_epos
    float effectScale0 = 0.0f;
    float effectScale1 = 0.0f;
    int32_t effectFrames = 0; // cl_etim
    int32_t ringCycle = 0;    // cl_ecyc
    int32_t leftNameX = 0;    // cl_nx_s
    int32_t rightNameX = 0;   // cl_nx_r

    // Reads every key of gauge.lua.
    tslCallIndicator(int32_t a_left, int32_t a_right);
    void Step();
    // In the indicator's coordinates (the caller translates to its position).
    void Draw();
    // How many dots show now (0 with the dots switched off).
    int32_t DotsShown() const;
};
