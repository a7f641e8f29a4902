velmora_add_test(tst_v2line SOURCES tst_v2line.cpp LIBS velmora_linktestsupport)
velmora_add_test(tst_v2link SOURCES tst_v2link.cpp LIBS velmora_linktestsupport)
velmora_add_test(tst_v2client SOURCES tst_v2client.cpp LIBS velmora_linktestsupport)

# The v2 receive path under fuzzing. Every build replays the seed corpus through
# the fuzz entry point with a plain main.
add_executable(fuzz_v2receive_replay fuzz/fuzz_v2receive.cpp fuzz/fuzzreplay.cpp)
target_link_libraries(fuzz_v2receive_replay PRIVATE velmora_linktestsupport)
velmora_warnings(fuzz_v2receive_replay)
add_test(NAME fuzz_v2receive_replay COMMAND fuzz_v2receive_replay ${PROJECT_SOURCE_DIR}/tests/data/fuzz/v2)
set_tests_properties(fuzz_v2receive_replay PROPERTIES TIMEOUT 120)

# libFuzzer build of the same entry point (clang only):
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELMORA_FUZZ=ON
#   cmake --build build-fuzz --target fuzz_v2receive
#   mkdir -p /tmp/v2corpus
#   build-fuzz/tests/link/fuzz_v2receive /tmp/v2corpus tests/data/fuzz/v2 -max_total_time=600
# New inputs land in /tmp/v2corpus; a crash input worth keeping goes into
# tests/data/fuzz/v2 so the replay test runs it from then on. The link's own
# sources are compiled into the target so that they carry the coverage
# instrumentation; the rest comes from the libraries.
option(VELMORA_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang: CC=clang CXX=clang++")
  endif()
  add_executable(fuzz_v2receive fuzz/fuzz_v2receive.cpp
    ${PROJECT_SOURCE_DIR}/app/link/v2line.cpp ${PROJECT_SOURCE_DIR}/app/link/v2link.cpp)
  target_compile_options(fuzz_v2receive PRIVATE -fsanitize=fuzzer,address)
  target_link_options(fuzz_v2receive PRIVATE -fsanitize=fuzzer,address)
  target_link_libraries(fuzz_v2receive PRIVATE velmora_linktestsupport)
endif()
