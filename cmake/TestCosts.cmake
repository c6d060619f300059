# What each test program's whole run costs, in CPU seconds of the sanitizer build on one core
# (scripts/whole_programs.sh prints these figures; a fuzz target's replay counts by its test name): CTest splits a program into shards of about
# TSL_SHARD_SECONDS each and starts the costliest first. A program not listed counts as one shard
# of TSL_TEST_DEFAULT_COST seconds. The figures only steer the split and the order: a stale one
# costs some idle cores at the end of a run, never a wrong result.
set(TSL_SHARD_SECONDS 25)
set(TSL_TEST_DEFAULT_COST 3)
# A shard (or a whole program) may run this long before it is ended and its running test named;
# CTest's own limit is a little longer, so that the name is printed before CTest steps in.
set(TSL_TEST_PROGRAM_SECONDS 570)
set(TSL_TEST_TIMEOUT 600)

set(TSL_TEST_COSTS
  tsl_e2e_test 335
  tsl_game_stage_test 96
  tsl_game_player_test 29
  tsl_game_core_test 28
  tsl_game_hud_test 18
  tsl_game_boss_setsu_test 13
  tsl_game_boss_matsurika_test 13
  tsl_game_enemy_types_test 11
  tsl_tools_demorec_test 10
  tsl_tools_datakit_test 10
  tsl_game_front_pause_test 10
  tsl_engine_gfx_test 10
  tsl_platform_gpu_test 8
  eight_lanes.tsl_platform_gpu_test 8
  tsl_game_hud_items_test 8
  tsl_game_front_title_test 8
  tsl_game_hud_message_test 7
  tsl_game_boss_izuminus_test 7
  tsl_game_boss_common_test 7
  tsl_game_front_screens_test 6
  tsl_game_boss_touya_test 6
  tsl_game_boss_kousei_test 6
  tsl_game_boss_folmyne_test 6
  fuzz_stage_objects 30
  fuzz_stage_params 28
  fuzz_stage_jml 23
  fuzz_stage_lua 20
  fuzz_stage_map 14
  fuzz_message_script 12
)

# tsl_test_cost(name out): the listed cost of a test program (by its CTest name), or the default.
function(tsl_test_cost name out)
  list(FIND TSL_TEST_COSTS ${name} at)
  if(at EQUAL -1)
    set(${out} ${TSL_TEST_DEFAULT_COST} PARENT_SCOPE)
  else()
    math(EXPR at "${at} + 1")
    list(GET TSL_TEST_COSTS ${at} cost)
    set(${out} ${cost} PARENT_SCOPE)
  endif()
endfunction()
