// The title's script-driven lights: lens flares whose life and drawing are functions of the title
// script, and a generator that asks the script every frame whether to add blurred glow lights
// behind and in front of the picture. The script draws the flares with the matrix functions and
// l_drawflare, which the title registers in its state.
#pragma once

#include <cstdint>

#include "game/core/chara.h"

class QLua;
struct lua_State;

// Lua: l_drawflare() draws the flare picture (page 1 of the shared animation 8) at the current
// origin in opaque white, additive.
int l_drawflare(lua_State* a_ls);
// Opens the matrix functions in the state and sets the global "l_drawflare".
void tslTitle_RegisterLightFunctions(lua_State* a_ls);

// A lens flare of kind a_kind: lives while "__flare_step"(kind, frame) returns true (asked at
// construction for frame 0 too) and is drawn by "__flare_draw"(kind, frame).
class tslCTitleFlare : public tslCChara {
public:
    tslCTitleFlare(QLua* a_script, int32_t a_kind);
    ~tslCTitleFlare() override;
    void Step() override;
    void Draw() override;

    QLua* m_script;
    int32_t m_frame = 0;
    int32_t m_kind;

private:
    void AskToLive();
};

// Each frame creates a glow light behind the picture when "__moya_light_behind_check"(frame)
// gives anything but nil or false, and one in front when "__moya_light_top_check" does. When it
// goes, every title light fades out.
class tslCTitleBlurredPointLightGenerator : public tslCChara {
public:
    explicit tslCTitleBlurredPointLightGenerator(QLua* a_script);
    ~tslCTitleBlurredPointLightGenerator() override;
    void Step() override;

    int32_t m_frame = 0;
    QLua* m_script;
};
