# Project-wide helpers for layers, tests, fuzz targets and benchmarks.

# add_subdirectory() for every immediate child of DIR that has a CMakeLists.txt,
# so that each layer's tests, fuzz targets and benchmarks live in their own folder.
function(zv_add_subdirs dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# intercept_tls_get_addr=0: the leak check at exit otherwise walks the dynamic
# TLS of a library that a system library loaded and unloaded again, and
# crashes in its tracer after every test has passed.
set(ZV_TEST_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
  "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp"
  "LIBGL_ALWAYS_SOFTWARE=1"
  "LP_NUM_THREADS=2")

# zv_add_test(NAME n LABELS layer [more] SOURCES ... [LIBS ...] [TSAN] [OWN_DISPLAY])
# One GoogleTest executable as one CTest test. LABELS must start with the layer.
# Its time-out only guards against a hang: the largest executables run for
# several minutes under sanitizers on a loaded two-core machine.
# TSAN marks a test that the ThreadSanitizer run covers (GL ones run under
# Xvfb there too; Mesa's own threads are suppressed in tests/tsan.supp).
# OWN_DISPLAY runs the test on an X server of its own: for the tests that drive
# the pointer and keyboard through XTest or read their windows back from the
# screen, where another test's window must not lie over theirs.
function(zv_add_test)
  cmake_parse_arguments(T "TSAN;OWN_DISPLAY" "NAME" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE
    ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZV_DATA_DIR="${ZV_DATA_DIR}"
    ZV_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(${T_NAME} zv_data)
  if(T_OWN_DISPLAY)
    add_test(NAME ${T_NAME}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-own-display.sh $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  set(labels ${T_LABELS})
  if(T_TSAN)
    list(APPEND labels tsan)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${labels}" TIMEOUT 1200
    ENVIRONMENT "${ZV_TEST_ENV}")
endfunction()

# zv_add_fuzzer(NAME n SOURCES ... [LIBS ...] CORPUS dir)
# Always builds n_replay, which runs every file of the corpus through the entry
# point as a `fuzz` test; with ZV_FUZZ (clang) also the libFuzzer binary n.
function(zv_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${F_NAME}_replay ${F_SOURCES} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS} Threads::Threads)
  set_target_properties(${F_NAME}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_test(NAME ${F_NAME}_replay COMMAND ${F_NAME}_replay ${F_CORPUS})
  set_tests_properties(${F_NAME}_replay PROPERTIES LABELS fuzz TIMEOUT 600
    ENVIRONMENT "${ZV_TEST_ENV}")
  if(ZV_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} Threads::Threads)
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers/${F_NAME}.corpus "${F_CORPUS}\n")
  endif()
endfunction()

# zv_add_bench(NAME n SOURCES ... [LIBS ...]): a Google Benchmark program in bench/.
function(zv_add_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${B_NAME} PRIVATE ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZV_DATA_DIR="${ZV_DATA_DIR}")
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  add_dependencies(${B_NAME} zv_data)
endfunction()

# Skins and pictures drawn from the SVG sources of data/art/ (zv_add_atlas).
include(ZvArt)
