// The Lua functions through which drawing scripts move the world transform, set the projection
// and tint what the engine draws. They draw nothing themselves.
#pragma once

struct lua_State;

namespace qlua {

// Registers, in this order, the globals l_pushmatrix, l_popmatrix, l_translate, l_scale,
// l_rotate, l_rotatedeg, l_rotatez, l_rotatezdeg, l_setcolor, l_setspecular, l_perspective and
// l_ortho.
void open_matrixlib(lua_State* a_ls);

} // namespace qlua
