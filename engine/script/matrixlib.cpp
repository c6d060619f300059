#include "engine/script/matrixlib.h"

#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "engine/gfx/render_state.h"
#include "engine/gfx/video.h"
#include "engine/script/lua_internal.h"

namespace {

// Degrees to radians with the single-precision value of pi the scripts were tuned with.
constexpr double kPi = static_cast<double>(3.14159f);

// Argument i as a float: a number or numeric string gives its value, anything else (and a number
// that is not finite as a float) the default.
float arg_float(lua_State* a_ls, int a_index, float a_default)
{
    float value = 0.0f;
    if (!lua_isnumber(a_ls, a_index) || !qlua_detail::to_finite_float(lua_tonumber(a_ls, a_index), &value))
        return a_default;
    return value;
}

// Argument i rounded to the nearest integer (halves to even), or 0 for anything else. Values
// beyond the 32-bit range are clamped first so that rounding is defined.
uint32_t arg_rounded(lua_State* a_ls, int a_index)
{
    if (!lua_isnumber(a_ls, a_index))
        return 0;
    double v = lua_tonumber(a_ls, a_index);
    if (std::isnan(v))
        return 0;
    if (v > 2147483647.0)
        v = 2147483647.0;
    if (v < -2147483648.0)
        v = -2147483648.0;
    return static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(v)));
}

float radians(float a_degrees)
{
    return static_cast<float>(static_cast<double>(a_degrees) * kPi / 180.0);
}

int l_pushmatrix(lua_State*)
{
    if (g_world_stack)
        g_world_stack->push();
    return 0;
}

int l_popmatrix(lua_State*)
{
    qvideo_pop_world();
    return 0;
}

int l_translate(lua_State* a_ls)
{
    qvideo_translate(arg_float(a_ls, 1, 0.0f), arg_float(a_ls, 2, 0.0f), arg_float(a_ls, 3, 0.0f));
    return 0;
}

int l_scale(lua_State* a_ls)
{
    qvideo_scale(arg_float(a_ls, 1, 1.0f), arg_float(a_ls, 2, 1.0f), arg_float(a_ls, 3, 1.0f));
    return 0;
}

int l_rotate(lua_State* a_ls)
{
    qvideo_rotate_axis(arg_float(a_ls, 1, 0.0f), arg_float(a_ls, 2, 0.0f), arg_float(a_ls, 3, 0.0f),
                       arg_float(a_ls, 4, 0.0f));
    return 0;
}

int l_rotatedeg(lua_State* a_ls)
{
    qvideo_rotate_axis(arg_float(a_ls, 1, 0.0f), arg_float(a_ls, 2, 0.0f), arg_float(a_ls, 3, 0.0f),
                       radians(arg_float(a_ls, 4, 0.0f)));
    return 0;
}

int l_rotatez(lua_State* a_ls)
{
    qvideo_rotate_z(arg_float(a_ls, 1, 0.0f));
    return 0;
}

int l_rotatezdeg(lua_State* a_ls)
{
    qvideo_rotate_z(radians(arg_float(a_ls, 1, 0.0f)));
    return 0;
}

// The components are shifted into place and OR-ed as they are: a value outside 0-255 also sets
// bits of its neighbours.
int l_setcolor(lua_State* a_ls)
{
    const int given = lua_gettop(a_ls);
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) {
        const int index = i + 1;
        if (index <= given && lua_isnil(a_ls, index))
            c[i] = (g_color >> (8 * (3 - i))) & 0xFF; // an explicit nil keeps the component
        else
            c[i] = arg_rounded(a_ls, index);
    }
    g_color = c[0] << 24 | c[1] << 16 | c[2] << 8 | c[3];
    return 0;
}

int l_setspecular(lua_State* a_ls)
{
    g_specular = 0xFF000000u | arg_rounded(a_ls, 1) << 16 | arg_rounded(a_ls, 2) << 8 | arg_rounded(a_ls, 3);
    return 0;
}

int l_perspective(lua_State* a_ls)
{
    qvideo_set_perspective(arg_float(a_ls, 1, 0.0f), arg_float(a_ls, 2, 0.0f), arg_float(a_ls, 3, 0.0f),
                           arg_float(a_ls, 4, 0.0f));
    return 0;
}

int l_ortho(lua_State* a_ls)
{
    qvideo_set_ortho(arg_float(a_ls, 1, 0.0f), arg_float(a_ls, 2, 0.0f), arg_float(a_ls, 3, 0.0f),
                     arg_float(a_ls, 4, 0.0f));
    return 0;
}

void add(lua_State* a_ls, const char* a_name, lua_CFunction a_fn)
{
    lua_pushcclosure(a_ls, a_fn, 0);
    lua_setglobal(a_ls, a_name);
}

} // namespace

namespace qlua {

void open_matrixlib(lua_State* a_ls)
{
    add(a_ls, "l_pushmatrix", l_pushmatrix);
    add(a_ls, "l_popmatrix", l_popmatrix);
    add(a_ls, "l_translate", l_translate);
    add(a_ls, "l_scale", l_scale);
    add(a_ls, "l_rotate", l_rotate);
    add(a_ls, "l_rotatedeg", l_rotatedeg);
    add(a_ls, "l_rotatez", l_rotatez);
    add(a_ls, "l_rotatezdeg", l_rotatezdeg);
    add(a_ls, "l_setcolor", l_setcolor);
    add(a_ls, "l_setspecular", l_setspecular);
    add(a_ls, "l_perspective", l_perspective);
    add(a_ls, "l_ortho", l_ortho);
}

} // namespace qlua
