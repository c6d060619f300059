# Shared build settings and the helpers every folder uses.

include(${CMAKE_CURRENT_LIST_DIR}/UnityApart.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TestCosts.cmake)

add_library(tsl_options INTERFACE)
target_include_directories(tsl_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(tsl_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
if(TSL_SANITIZE)
  target_compile_options(tsl_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tsl_options INTERFACE -fsanitize=address,undefined)
endif()

if(TSL_TSAN)
  target_compile_options(tsl_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(tsl_options INTERFACE -fsanitize=thread)
endif()

if(TSL_FUZZ)
  # Every library is instrumented for coverage, so libFuzzer is guided through the parsers
  # themselves and not only through the fuzz entry points.
  target_compile_options(tsl_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# tsl_library(name SOURCES a.cpp ... [DEPS lib ...] [PRIVATE_DEPS lib ...])
function(tsl_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC tsl_options Threads::Threads ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# tsl_tests(name SOURCES a_test.cpp ... [DEPS lib ...])
# One GoogleTest executable per library; headless drivers so CI needs no display or sound card.
function(tsl_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TSL_TESTS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE tsl_options ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # In the Release build the test files themselves compile at -O1: the code under test keeps the
  # build's own optimization, so what only the optimized build shows is still caught there.
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(TSL_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A test declared outside its file's anonymous namespace on a fixture inside it is fine in
    # its own file; in a batch, where the file is no longer the main file, the compiler warns.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    foreach(src IN LISTS A_SOURCES)
      get_filename_component(src ${src} ABSOLUTE)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      if(rel IN_LIST TSL_UNITY_APART)
        set_source_files_properties(${src} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  tsl_add_test_program(${name})
endfunction()

# tsl_add_test_program(program [NAME name] [ENVIRONMENT var=value ...])
# Registers a GoogleTest program with CTest as whole processes: the program alone, or, where its
# whole run is long (cmake/TestCosts.cmake), a few shards of it that CTest runs side by side
# (GoogleTest's GTEST_TOTAL_SHARDS / GTEST_SHARD_INDEX), so that every core stays busy to the end
# of the run. Tests named NAME (the program's by default), NAME.1of3 and so on for shards. A death
# test still runs in a child process of its own. tests/run_test_program.sh prints the output of
# the failed tests only, and names the test a crash or a hang stopped in.
function(tsl_add_test_program program)
  cmake_parse_arguments(A "" "NAME" "ENVIRONMENT" ${ARGN})
  if(NOT A_NAME)
    set(A_NAME ${program})
  endif()
  tsl_test_cost(${A_NAME} cost)
  # A shard takes about TSL_SHARD_SECONDS of the sanitizer build's time at most.
  math(EXPR shards "(${cost} + ${TSL_SHARD_SECONDS} - 1) / ${TSL_SHARD_SECONDS}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  math(EXPR shard_cost "(${cost} + ${shards} - 1) / ${shards}")
  foreach(index RANGE ${last})
    set(test ${A_NAME})
    set(env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ${A_ENVIRONMENT})
    if(shards GREATER 1)
      math(EXPR number "${index} + 1")
      set(test ${A_NAME}.${number}of${shards})
      list(APPEND env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    endif()
    add_test(NAME ${test}
      COMMAND ${PROJECT_SOURCE_DIR}/tests/run_test_program.sh ${TSL_TEST_PROGRAM_SECONDS} $<TARGET_FILE:${program}>)
    # The longest shards start first on a run with no timings of its own yet.
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}" COST ${shard_cost}
      TIMEOUT ${TSL_TEST_TIMEOUT})
  endforeach()
endfunction()

# tsl_fuzz_target(name SOURCES fuzz.cpp ... DEPS lib ... [SEEDER target])
# The source defines LLVMFuzzerTestOneInput. With TSL_FUZZ (clang) it links libFuzzer for real
# fuzzing (scripts/fuzz.sh); otherwise it links our replay driver and CTest runs it over the seed
# corpus plus a fixed number of deterministic mutations of each seed, so the target never rots.
# SEEDER is an executable, named seed_<name> by convention (scripts/fuzz.sh looks for it), that
# writes seed files into the folder given as its only argument.
function(tsl_fuzz_target name)
  cmake_parse_arguments(A "" "SEEDER" "SOURCES;DEPS" ${ARGN})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  if(TSL_FUZZ)
    add_executable(fuzz_${name} ${A_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE tsl_options ${A_DEPS})
  elseif(TSL_TESTS)
    add_executable(fuzz_${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_${name} PRIVATE tsl_options ${A_DEPS})
  else()
    return()
  endif()
  if(A_SEEDER)
    add_test(NAME fuzz_${name}_seed COMMAND ${A_SEEDER} ${corpus})
    set_tests_properties(fuzz_${name}_seed PROPERTIES FIXTURES_SETUP fuzz_${name}_corpus)
  endif()
  if(NOT TSL_FUZZ)
    add_test(NAME fuzz_${name} COMMAND fuzz_${name} ${corpus})
    # A target must keep the engine's error reports quiet ("■■" starts every logged report):
    # a real fuzzing run would otherwise write gigabytes of them.
    tsl_test_cost(fuzz_${name} cost)
    set_tests_properties(fuzz_${name} PROPERTIES FIXTURES_REQUIRED fuzz_${name}_corpus
      ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy"
      FAIL_REGULAR_EXPRESSION "■■" COST ${cost})
  endif()
endfunction()

# Folders with several independent members (fuzz targets, benchmarks, end-to-end suites) add
# every subfolder that has a CMakeLists.txt.
function(tsl_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tsl_folder_library(name [DEPS lib ...] [PRIVATE_DEPS lib ...] [TEST_DEPS lib ...])
# The library of one folder: every *.cpp of the folder except *_test.cpp and *_main.cpp.
# Every *_test.cpp goes into the folder's one test executable, name_test.
# Every *_main.cpp becomes a program named after the file (tsl_pack_main.cpp -> tsl-pack).
function(tsl_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(lib_sources "")
  set(test_sources "")
  set(main_sources "")
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(src MATCHES "_main\\.cpp$")
      list(APPEND main_sources ${src})
    else()
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  if(lib_sources)
    tsl_library(${name} SOURCES ${lib_sources} DEPS ${A_DEPS} PRIVATE_DEPS ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE tsl_options ${A_DEPS})
  endif()
  foreach(src IN LISTS main_sources)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_main$" "" stem ${stem})
    string(REPLACE "_" "-" program ${stem})
    add_executable(${program} ${src})
    target_link_libraries(${program} PRIVATE ${name})
  endforeach()
  if(test_sources)
    tsl_tests(${name}_test SOURCES ${test_sources} DEPS ${name} ${A_TEST_DEPS})
  endif()
endfunction()

# The game is one link unit. Its folders call each other by nature (the core's scene factory
# makes stages and screens, the stage makes enemies and enemies ask the stage, the HUD reads the
# player), so each folder compiles into an object library and all of them are joined into the one
# static library tsl_game: the linker then needs no order among the folders and no repeat count.
# The folders keep their boundaries in their headers. Everything that uses game code links
# tsl_game. A folder's headers include those of the others, so every folder compiles with what
# any of them uses (tsl_game_deps).
add_library(tsl_game_deps INTERFACE)
target_link_libraries(tsl_game_deps INTERFACE tsl_options Threads::Threads)
add_library(tsl_game STATIC)
target_link_libraries(tsl_game PUBLIC tsl_game_deps)

# tsl_game_folder(name [SAMPLE_DATA] [GOLDEN] [DEPS lib ...] [TEST_DEPS lib ...])
# One game folder, named by its path below game/ with "_" for "/" (hud/items -> hud_items).
# Every *.cpp of the folder except *_test.cpp and main.cpp goes into tsl_game (through the object
# library tsl_game_<name>_objects); DEPS are the engine and platform libraries its code uses,
# which every game folder and tsl_game then build on. Every *_test.cpp goes into the folder's one
# test executable, tsl_game_<name>_test, which links tsl_game and TEST_DEPS. With SAMPLE_DATA the
# tests read the sample data set the build makes (TSL_SAMPLE_DIR); with GOLDEN they compare
# against the golden images of tests/golden (TSL_GOLDEN_DIR).
function(tsl_game_folder name)
  cmake_parse_arguments(A "SAMPLE_DATA;GOLDEN" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(tests ${sources})
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "(_test|/main)\\.cpp$")
  target_link_libraries(tsl_game_deps INTERFACE ${A_DEPS})
  if(sources)
    add_library(tsl_game_${name}_objects OBJECT ${sources})
    target_link_libraries(tsl_game_${name}_objects PUBLIC tsl_game_deps)
    target_link_libraries(tsl_game PRIVATE tsl_game_${name}_objects)
  endif()
  if(NOT tests OR NOT TSL_TESTS)
    return()
  endif()
  set(test tsl_game_${name}_test)
  tsl_tests(${test} SOURCES ${tests} DEPS tsl_game ${A_TEST_DEPS})
  if(A_SAMPLE_DATA)
    target_compile_definitions(${test} PRIVATE TSL_SAMPLE_DIR="${CMAKE_BINARY_DIR}/sample")
    add_dependencies(${test} tsl_sample_data)
  endif()
  if(A_GOLDEN)
    target_compile_definitions(${test} PRIVATE TSL_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/golden")
  endif()
endfunction()
