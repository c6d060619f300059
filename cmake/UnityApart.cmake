# Test files that compile on their own rather than in their program's batches (TSL_UNITY_TESTS):
# each defines, in its anonymous namespace or as a static, a name that another test file of the
# same program defines too. In one batch the two would clash, or, for functions of one name and
# different parameters, a call could silently pick the other file's overload. A new test file
# that fails to compile in its batch with a redefinition goes here (or renames its helper).
set(TSL_UNITY_APART
  engine/anim/background_test.cpp
  engine/gfx/bounds_test.cpp
  engine/gfx/img1_io_test.cpp
  engine/gfx/img_test.cpp
  engine/gfx/texpack_test.cpp
  engine/io/archive_scan_test.cpp
  engine/io/archive_test.cpp
  engine/script/luaref_test.cpp
  game/boss/izuminus/izuminus_beam_golden_test.cpp
  game/boss/izuminus/izuminus_golden_test.cpp
  game/boss/setsu/mini_wall_test.cpp
  game/boss/setsu/ring_blades_golden_test.cpp
  game/boss/setsu/scissors_test.cpp
  game/boss/stellarclocks/stellar_clocks_test.cpp
  game/core/data_test.cpp
  game/enemy/preset_enemy_test.cpp
  game/enemy/types/eboshi_test.cpp
  game/enemy/types/hornet_test.cpp
  game/enemy/types/karikinos_test.cpp
  game/enemy/types/konopi_test.cpp
  game/enemy/types/konopi_wave_test.cpp
  game/enemy/types/token_test.cpp
  game/front/menu/pad_menu_test.cpp
  game/front/menu/root_menu_test.cpp
  game/front/menu/stage_select_menu_test.cpp
  game/front/title/title_objects_test.cpp
  game/player/homing_test.cpp
  game/player/input_record_test.cpp
  game/player/npc_test.cpp
  game/player/partner_follow_test.cpp
  game/player/player_apply_test.cpp
  game/player/player_base_test.cpp
  game/player/player_damage_test.cpp
  game/player/player_kit_test.cpp
  game/player/player_logic_test.cpp
  game/player/rie_test.cpp
  game/player/shot_test.cpp
  game/stage/stage_lua_effects_test.cpp
  platform/gpu/depth_bounds_test.cpp
  platform/gpu/target_bounds_test.cpp
  tests/e2e/amavi_run_test.cpp
  tests/e2e/block_rain_run_test.cpp
  tests/e2e/enemy_run_test.cpp
  tests/e2e/izuminus_run_test.cpp
  tests/e2e/matsurika_run_test.cpp
  tests/e2e/rie_run_test.cpp
  tests/e2e/setsu_run_test.cpp
  tests/e2e/startup_test.cpp
  tests/e2e/title_run_test.cpp
)
