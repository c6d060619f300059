// The functions of the stage's Lua library, grouped by the file that holds them. Each reads its
// arguments through the stage_lua_args readers and never raises a Lua error.
#pragma once

struct lua_State;

namespace tslStageLua {

// stage_lua.cpp: sound, mana density, player 1, scene changes, conversations, holds and HUD.
int l_info(lua_State* a_ls);
int l_bgm(lua_State* a_ls);
int l_bgm_fadeout(lua_State* a_ls);
int l_bgm_fade(lua_State* a_ls);
int l_sound_stop(lua_State* a_ls);
int l_sound_clear(lua_State* a_ls);
int l_se(lua_State* a_ls);
int l_nothing(lua_State* a_ls);
int l_manadensity_incspeed(lua_State* a_ls);
int l_manadensity_starteffect(lua_State* a_ls);
int l_manadensity_cleareffect(lua_State* a_ls);
int l_playerpos(lua_State* a_ls);
int l_key(lua_State* a_ls);
int l_setmuki(lua_State* a_ls);
int l_setact(lua_State* a_ls);
int l_getact(lua_State* a_ls);
int l_end(lua_State* a_ls);
int l_fade(lua_State* a_ls);
int l_getkey(lua_State* a_ls);
int l_setkey(lua_State* a_ls);
int l_rollingfall_mode(lua_State* a_ls);
int l_changehp(lua_State* a_ls);
int l_changemp(lua_State* a_ls);
int l_msg(lua_State* a_ls);
int l_msgend(lua_State* a_ls);
int l_msgprocessing(lua_State* a_ls);
int l_timer(lua_State* a_ls);
int l_bgblack_setalpha(lua_State* a_ls);
int l_stageclear(lua_State* a_ls);
int l_bossgauge_glow(lua_State* a_ls);
int l_bossgauge_show(lua_State* a_ls);
int l_bossgauge_hide(lua_State* a_ls);
int l_manadensity_show(lua_State* a_ls);
int l_manadensity_hide(lua_State* a_ls);

// stage_lua_camera.cpp: the camera family and the scroll area.
int l_area(lua_State* a_ls);
int l_area_pl(lua_State* a_ls);
int l_cam(lua_State* a_ls);
int l_cam_change(lua_State* a_ls);
int l_cam_getid(lua_State* a_ls);
int l_cam_move(lua_State* a_ls);
int l_cam_getpos(lua_State* a_ls);
int l_cam_getbasepos(lua_State* a_ls);
int l_cam_freeze(lua_State* a_ls);
int l_cam_unfreeze(lua_State* a_ls);
int l_cam_contains(lua_State* a_ls);

// stage_lua_chara.cpp: random numbers, the boss, enemies, characters, anchors and walls.
int l_setboss(lua_State* a_ls);
int l_getboss(lua_State* a_ls);
int l_rand(lua_State* a_ls);
int l_delshot(lua_State* a_ls);
int l_delene(lua_State* a_ls);
int l_addenemy(lua_State* a_ls);
int l_newobj(lua_State* a_ls);
int l_isalive(lua_State* a_ls);
int l_ancher(lua_State* a_ls);
int l_delwall(lua_State* a_ls);
int l_checkwall(lua_State* a_ls);

} // namespace tslStageLua
