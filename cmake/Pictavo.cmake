# One static library per subsystem folder, linked to the libraries it builds on; sources are picked
# up by glob so that adding a file needs no edit here.
function(pictavo_library name dir)
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    # A subsystem with no sources yet still takes part in the dependency chain.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# What every sanitized test program runs with: leaks fail, the first error stops the program.
# Under ThreadSanitizer a race fails the program that shows it; the suppressions name other libraries'
# own internals only.
set(PICTAVO_SANITIZER_ENV
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan_suppressions.txt")

# A GoogleTest program from every .cpp of a tests/ folder (or of each folder of a list), registered with
# CTest.
function(pictavo_test name dirs)
  set(_globs)
  foreach(_dir ${dirs})
    list(APPEND _globs ${_dir}/*.cpp)
  endforeach()
  file(GLOB _src CONFIGURE_DEPENDS ${_globs})
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${PROJECT_SOURCE_DIR}/tests/lsan_suppressions.cpp ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE PICTAVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One CTest entry per test program: a sanitizer start-up per test case would cost more than the tests.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1 WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${PICTAVO_SANITIZER_ENV}")
endfunction()

# Embeds files as resources: each file <dir>/<TYPE>/<NAME>[.ext] becomes the resource NAME of type TYPE,
# registered by the generated function <func>().
function(pictavo_embed target func)
  set(_files ${ARGN})
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${func}.cpp)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${_out} -DFUNC=${func} "-DFILES=${_files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${_files} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
endfunction()
