# Warnings, sanitizers and the helpers every part of the tree uses to declare its tests.

# Warnings are errors in our own code: the build stays warning-free at -Wall -Wextra.
add_library(veskara_warnings INTERFACE)
target_compile_options(veskara_warnings INTERFACE -Wall -Wextra -Werror)

if(VESKARA_SANITIZE)
  set(_veskara_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_veskara_san})
  add_link_options(-fsanitize=address,undefined)
endif()

# veskara_add_gtest(<name> SOURCES ... LIBRARIES ... [XVFB] [LABELS ...])
# Builds one GoogleTest program and registers each of its tests with CTest.
# XVFB runs the program on a virtual X screen of its own (for tests that open windows).
function(veskara_add_gtest name)
  cmake_parse_arguments(ARG "XVFB" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main veskara_warnings)
  set(_properties TIMEOUT 300)
  if(ARG_LABELS)
    list(APPEND _properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_XVFB)
    # Each test process gets a virtual screen of its own (see the script). Set before the tests
    # are discovered, which reads it.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/scripts/with-virtual-screen.sh)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_properties}
    TEST_PREFIX "${name}.")
endfunction()

# veskara_add_benchmark(<name> SOURCES ... LIBRARIES ...): built, never run by CTest.
function(veskara_add_benchmark name)
  if(NOT VESKARA_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} benchmark::benchmark veskara_warnings)
endfunction()

# Links a library so that every object in it is kept: translated functions register themselves
# at their guest addresses from static initialisers, which the linker would otherwise drop.
function(veskara_link_whole target visibility lib)
  target_link_libraries(${target} ${visibility} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
endfunction()

# veskara_add_fuzzer(<name> SOURCES ... LIBRARIES ...): a libFuzzer target. Clang builds it with
# libFuzzer (run it by hand to fuzz); other compilers link a driver that runs the target over a
# fixed series of inputs, and CTest runs that driver so that every target is exercised. (The
# fuzzing tree of scripts/fuzz.sh does not build them: the translated code they link is not kept
# building with clang; see docs/fuzzing.md.)
function(veskara_add_fuzzer name)
  if(NOT VESKARA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "RUNS" "SOURCES;LIBRARIES" ${ARGN})
  # RUNS: how many inputs the test run tries (20000 by default); fewer for a target whose every
  # input is slow, so that the run stays short on a loaded machine.
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} veskara_warnings)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -runs=${ARG_RUNS} -seed=1)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz_driver_main.cpp)
    add_test(NAME ${name} COMMAND ${name} -runs=${ARG_RUNS})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()
