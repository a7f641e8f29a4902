# SPDX-License-Identifier: MIT
# Warnings are errors in the project's own code.
function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# AddressSanitizer and UndefinedBehaviorSanitizer over every target (make test-sanitize).
# A UBSan report stops the program, so it fails the test like an ASan report does.
option(VELMORA_SANITIZE "Build with ASan and UBSan" OFF)
set(VELMORA_TEST_TIMEOUT 120)
set(VELMORA_SANITIZER_ENV)
if(VELMORA_SANITIZE)
  # Line tables are all the reports need; full debug info only slows the build.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
  add_link_options(-fsanitize=address,undefined)
  set(VELMORA_TEST_TIMEOUT 360)
  set(VELMORA_SANITIZER_ENV
    "ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:fast_unwind_on_malloc=0"
    "UBSAN_OPTIONS=print_stacktrace=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/ubsan.supp"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0")
endif()

# Headless tests need a private runtime folder, or Qt warns on every start.
set(VELMORA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/xdg-runtime)
file(MAKE_DIRECTORY ${VELMORA_TEST_RUNTIME_DIR})
file(CHMOD ${VELMORA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# velmora_add_test(NAME SOURCES a.cpp ... LIBS lib ...)
# One Qt Test executable, registered with CTest, run headless.
function(velmora_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  velmora_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  velmora_test_properties(${name}
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=${VELMORA_TEST_RUNTIME_DIR} QT_LOGGING_RULES=qt.bluetooth*=false)
endfunction()

# velmora_test_properties(NAME [VAR=value ...])
# The timeout and environment every test gets, the sanitizers' settings included.
function(velmora_test_properties name)
  set(env ${ARGN} ${VELMORA_SANITIZER_ENV})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${VELMORA_TEST_TIMEOUT} ENVIRONMENT "${env}")
endfunction()
