find_package (GTest REQUIRED)
include (GoogleTest)

# The framework reports assertions and leaked objects on stderr without
# changing the exit code, so every test also fails on those messages.
set (TQ9_TEST_FAIL_PATTERN "JUCE Assertion failure|Leaked objects detected")

# The suites labelled tsan, built together for the ThreadSanitizer run.
add_custom_target (tq9_tsan_tests)

# tq9_add_gtest (name SOURCES ... LIBRARIES ... [LABELS ...])
# LABELS lets a suite be picked with `ctest -L`; a suite labelled tsan also
# runs in the ThreadSanitizer build (target tq9_tsan_tests).
function (tq9_add_gtest name)
    cmake_parse_arguments (ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    add_executable (${name} ${ARG_SOURCES})
    target_link_libraries (${name} PRIVATE ${ARG_LIBRARIES} tq9_test_main tq9_test_support tq9_warnings)
    tq9_precompile_juce (${name})
    set (labels)
    if (ARG_LABELS)
        set (labels LABELS "${ARG_LABELS}")
    endif()
    if ("tsan" IN_LIST ARG_LABELS)
        add_dependencies (tq9_tsan_tests ${name})
    endif()
    # Without a runtime folder no processor opens a command socket outside
    # the tests' scratch folders; the tests of the socket give their own.
    gtest_discover_tests (${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES FAIL_REGULAR_EXPRESSION "${TQ9_TEST_FAIL_PATTERN}" ENVIRONMENT "XDG_RUNTIME_DIR=" ${labels})
endfunction()

# tq9_add_script_test (name SCRIPT file TIMEOUT seconds [ON_SCREEN] [ARGS ...])
# A whole-program test, a bash script beside the CMakeLists.txt that adds it,
# failing on the framework's messages as every test does. ON_SCREEN tests
# drive a window with timed clicks and keys, so each runs alone: on two cores
# a test beside it would halve the time the window has to answer.
function (tq9_add_script_test name)
    cmake_parse_arguments (ARG "ON_SCREEN" "SCRIPT;TIMEOUT" "ARGS" ${ARGN})
    add_test (NAME ${name} COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SCRIPT}" ${ARG_ARGS})
    set (lock)
    if (ARG_ON_SCREEN)
        set (lock RESOURCE_LOCK xvfb RUN_SERIAL TRUE)
    endif()
    set_tests_properties (${name} PROPERTIES
        FAIL_REGULAR_EXPRESSION "${TQ9_TEST_FAIL_PATTERN}"
        TIMEOUT ${ARG_TIMEOUT}
        ${lock})
endfunction()
