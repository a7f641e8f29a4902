# Warnings are errors in the project's own code.
function(velmora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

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
  set_tests_properties(${name} PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${VELMORA_TEST_RUNTIME_DIR};QT_LOGGING_RULES=qt.bluetooth*=false")
endfunction()
