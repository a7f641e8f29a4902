# SPDX-License-Identifier: MIT
# Fuzz entries. Each entry point is a LLVMFuzzerTestOneInput in tests/<area>/fuzz;
# every build links it with a plain main (tests/link/fuzz/fuzzreplay.cpp) into
# fuzz_<name>_replay, a CTest test that replays its seed corpus in
# tests/data/fuzz/<corpus> (and any crash input added to it).
#
# With -DVELMORA_FUZZ=ON (clang only) each entry also becomes fuzz_<name>, a
# libFuzzer program with AddressSanitizer and UndefinedBehaviorSanitizer. The one
# clang tree builds the normal targets and the fuzzers:
#   CC=clang CXX=clang++ cmake -S . -B build-clang -G Ninja -DVELMORA_FUZZ=ON
#   cmake --build build-clang --target fuzz_v1lines
#   mkdir -p /tmp/corpus
#   build-clang/tests/link/fuzz_v1lines /tmp/corpus tests/data/fuzz/v1 -jobs=1 -max_total_time=180
# New inputs land in /tmp/corpus (the first folder); a crash input goes into the
# entry's tests/data/fuzz folder once fixed, so the replay test keeps running it.
# The sources named INSTRUMENT are compiled into the fuzzer itself so that they
# carry the coverage and sanitizer instrumentation; the rest comes from LIBS.
option(VELMORA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VELMORA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELMORA_FUZZ needs clang: CC=clang CXX=clang++")
endif()

# velmora_add_fuzz(NAME CORPUS dir LIBS lib ... INSTRUMENT a.cpp ...)
# The entry point is fuzz/fuzz_NAME.cpp beside the calling CMakeLists.txt.
function(velmora_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "LIBS;INSTRUMENT" ${ARGN})
  set(entry ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp)
  set(support ${PROJECT_SOURCE_DIR}/tests/link/fuzz)
  add_executable(fuzz_${name}_replay ${entry} ${support}/fuzzreplay.cpp ${support}/fuzzsupport.h)
  target_include_directories(fuzz_${name}_replay PRIVATE ${support})
  target_link_libraries(fuzz_${name}_replay PRIVATE ${F_LIBS})
  velmora_warnings(fuzz_${name}_replay)
  add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${F_CORPUS})
  velmora_test_properties(fuzz_${name}_replay)
  if(VELMORA_FUZZ)
    add_executable(fuzz_${name} ${entry} ${F_INSTRUMENT})
    target_include_directories(fuzz_${name} PRIVATE ${support})
    # clang 14 cannot emit the function-type check's prologue data in split
    # coroutines ("Cannot represent a difference across sections").
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize=function
      -fno-sanitize-recover=undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    velmora_warnings(fuzz_${name})
  endif()
endfunction()
