# libFuzzer targets: one per parser of outside data. They are built only in the fuzzing tree
# (clang, -DVESKARA_FUZZ=ON; scripts/fuzz.sh makes it in build/fuzz), where every object is
# instrumented for coverage, AddressSanitizer and UndefinedBehaviorSanitizer.
option(VESKARA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

add_custom_target(fuzz_targets)

if(VESKARA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VESKARA_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Every target writes a small manifest here: its seeds, its found inputs and its dictionary.
  set(VESKARA_FUZZ_MANIFESTS "${CMAKE_BINARY_DIR}/fuzz-manifests")
  file(REMOVE_RECURSE "${VESKARA_FUZZ_MANIFESTS}")
  file(MAKE_DIRECTORY "${VESKARA_FUZZ_MANIFESTS}")
endif()

# Helpers for fuzz targets: a private scratch folder and writing an input into a file.
add_library(kit_fuzz_support INTERFACE)
target_include_directories(kit_fuzz_support INTERFACE "${PROJECT_SOURCE_DIR}/sdk/fuzz/include")

# veskara_add_fuzz_target(<name> SOURCES ... [LIBRARIES ...] [SEEDS <file or folder>...]
#                         [DICTIONARY <file>])
# <name> is the target and the program's name. SEEDS are the tests' own fixtures that start its
# corpus; inputs it was once found to fail on live in found/<name>/ beside the calling
# CMakeLists.txt and are run by CI on every change. Nothing is built unless VESKARA_FUZZ is on.
function(veskara_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "DICTIONARY" "SOURCES;LIBRARIES;SEEDS" ${ARGN})
  if(NOT VESKARA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} kit_fuzz_support veskara_warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})

  set(manifest "program=$<TARGET_FILE:${name}>\nfound=${CMAKE_CURRENT_SOURCE_DIR}/found/${name}\n")
  foreach(seed ${ARG_SEEDS})
    get_filename_component(seed "${seed}" ABSOLUTE)
    if(NOT EXISTS "${seed}")
      message(FATAL_ERROR "fuzz target ${name}: seed ${seed} does not exist")
    endif()
    string(APPEND manifest "seed=${seed}\n")
  endforeach()
  if(ARG_DICTIONARY)
    get_filename_component(dictionary "${ARG_DICTIONARY}" ABSOLUTE)
    string(APPEND manifest "dictionary=${dictionary}\n")
  endif()
  file(GENERATE OUTPUT "${VESKARA_FUZZ_MANIFESTS}/${name}.txt" CONTENT "${manifest}")
endfunction()
