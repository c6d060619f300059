// The stage library's camera functions and the scroll area.
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <lua.hpp>

#include "game/stage/camera.h"
#include "game/stage/stage_lua_args.h"
#include "game/stage/stage_lua_functions.h"
#include "game/stage/stage_step.h"

namespace {

constexpr int32_t kAreaKeepInView = 3;

int push_point(lua_State* a_ls, const QVec2& a_point)
{
    lua_pushnumber(a_ls, a_point.x);
    lua_pushnumber(a_ls, a_point.y);
    return 2;
}

// Whether the number argument lies strictly between a_low and a_low + a_size; an argument that
// is not a number is not tested.
bool inside_or_untested(lua_State* a_ls, int a_index, float a_low, float a_size)
{
    if (!tslLuaArg_IsNumber(a_ls, a_index))
        return true;
    const float value = tslLuaArg_Float(a_ls, a_index);
    return value > a_low && value < a_low + a_size;
}

} // namespace

namespace tslStageLua {

int l_area(lua_State* a_ls)
{
    g_playerAreaMode = tslLuaArg_Int(a_ls, 1);
    const int32_t left = tslLuaArg_Int(a_ls, 2);
    const int32_t right = tslLuaArg_Int(a_ls, 3);
    tslCameraAreaLimits& area = tslCameraArea();
    // The old limits are dropped on every call, so a mode other than 3, or mode 3 with both sides
    // 0, ends with the default limits.
    area = tslCameraAreaLimits{};
    if (g_playerAreaMode == kAreaKeepInView && (left != 0 || right != 0)) {
        // An explicit nil reads as 0 above, so it is told apart here and leaves its side open:
        // l_area(3, nil, 500) gives INT32_MIN to 500.
        area.left = lua_isnil(a_ls, 2) ? INT32_MIN : left;
        area.right = lua_isnil(a_ls, 3) ? INT32_MAX : right;
    }
    tslCCamera* camera = tslCamera_Current();
    if (!camera)
        return 0;
    tslCamera_ClampToMap(camera, area.left, area.right);
    return 0;
}

int l_area_pl(lua_State*)
{
    tslStage_SetPlayerArea(false);
    return 0;
}

int l_cam(lua_State* a_ls)
{
    // The position in this table is the op number scripts use, starting at 1, so the order is
    // fixed and a new op can only go at the end.
    static constexpr lua_CFunction kOps[] = {l_cam_change, l_cam_getid,  l_cam_move,    l_cam_getbasepos,
                                             l_cam_getpos, l_cam_freeze, l_cam_unfreeze};
    const int32_t op = tslLuaArg_Int(a_ls, 1);
    // A missing or unreadable op reads as 0 and ends here too, with no results for the script.
    if (op < 1 || op > static_cast<int32_t>(std::size(kOps)))
        return 0;
    if (lua_gettop(a_ls) > 0)
        lua_remove(a_ls, 1); // the op's own arguments start at 1
    // With the op removed, l_cam(3, 100, 50, 30) runs exactly as l_cam_move(100, 50, 30) would.
    return kOps[op - 1](a_ls);
}

int l_cam_change(lua_State* a_ls)
{
    tslCameraHolder* holder = g_cameraHolder;
    const int32_t id = tslLuaArg_Int(a_ls, 1);
    if (!holder || (id != 0 && id != 1))
        return 0;
    holder->current = id == 0 ? holder->playerCamera : holder->standardCamera;
    // Has to change together with the current pointer, because l_cam_getid answers from this id
    // alone.
    holder->currentId = id;
    return 0;
}

int l_cam_getid(lua_State* a_ls)
{
    lua_pushinteger(a_ls, g_cameraHolder ? g_cameraHolder->currentId : 0);
    return 1;
}

int l_cam_move(lua_State* a_ls)
{
    // Scripts give x and y first and the integer last, while tslCamera_MoveTo takes the integer
    // before the point.
    tslCamera_MoveTo(tslCamera_Current(), tslLuaArg_Int(a_ls, 3), tslLuaArg_Float(a_ls, 1),
                     tslLuaArg_Float(a_ls, 2));
    return 0;
}

int l_cam_getpos(lua_State* a_ls)
{
    const tslCCamera* camera = tslCamera_Current();
    // Without a camera the script still gets two numbers, 0 and 0, so arithmetic on the results
    // does not meet a nil.
    return push_point(a_ls, camera ? camera->position : QVec2{});
}

int l_cam_getbasepos(lua_State* a_ls)
{
    const tslCCamera* camera = tslCamera_Current();
    return push_point(a_ls, camera ? camera->base : QVec2{});
}

int l_cam_freeze(lua_State*)
{
    // The flag is set on the camera that is current now, so l_cam_unfreeze undoes it only if the
    // same camera is current then.
    if (tslCCamera* camera = tslCamera_Current())
        camera->frozen = true;
    return 0;
}

int l_cam_unfreeze(lua_State*)
{
    if (tslCCamera* camera = tslCamera_Current())
        camera->frozen = false;
    return 0;
}

int l_cam_contains(lua_State* a_ls)
{
    const tslCCamera* camera = tslCamera_Current();
    const QVec2 position = camera ? camera->position : QVec2{};
    // The view is 640 by 480 around the position, its corner cut toward zero. A camera at (400.5,
    // 300) gives left 80 and top 60, so x must lie between 80 and 720 and y between 60 and 540,
    // edges excluded. A coordinate that is no number passes, so l_cam_contains(nil, 100) tests y
    // alone.
    const float left = std::trunc(position.x - 320.0f);
    const float top = std::trunc(position.y - 240.0f);
    lua_pushboolean(a_ls, inside_or_untested(a_ls, 1, left, 640.0f) && inside_or_untested(a_ls, 2, top, 480.0f));
    return 1;
}

} // namespace tslStageLua
