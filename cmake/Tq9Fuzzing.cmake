# Fuzz targets.
#
# With TQ9_FUZZ=ON (clang only, its own build folder) everything is compiled
# with libFuzzer's coverage and AddressSanitizer + UndefinedBehaviorSanitizer,
# and each fuzz target becomes a libFuzzer program in <build>/fuzz, run by
# scripts/fuzz. Without it each target is a plain program that replays the
# inputs of its corpus folder, registered with CTest as a regression test.
option (TQ9_FUZZ "Build the fuzz targets as libFuzzer programs (clang)" OFF)

set (TQ9_FUZZ_DIR "${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz")

if (TQ9_FUZZ)
    if (NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message (FATAL_ERROR "TQ9_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    if (TQ9_SANITIZE)
        message (FATAL_ERROR "TQ9_FUZZ brings its own sanitizers; leave TQ9_SANITIZE empty")
    endif()

    add_compile_options (-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
                         "-fsanitize-coverage-ignorelist=${TQ9_FUZZ_DIR}/coverage-ignored.txt")
    add_link_options (-fsanitize=address,undefined)
endif()

# tq9_add_fuzzer (name SOURCES ... LIBRARIES ... CORPUS dir [MAX_LEN bytes])
# The sources define LLVMFuzzerTestOneInput and may define LLVMFuzzerInitialize.
# MAX_LEN caps the inputs the fuzzer makes (libFuzzer's default is 4096).
function (tq9_add_fuzzer name)
    cmake_parse_arguments (ARG "" "CORPUS;MAX_LEN" "SOURCES;LIBRARIES" ${ARGN})
    add_executable (${name} ${ARG_SOURCES})
    target_link_libraries (${name} PRIVATE ${ARG_LIBRARIES} tq9_warnings)
    tq9_precompile_juce (${name})
    set_target_properties (${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")

    if (TQ9_FUZZ)
        target_link_options (${name} PRIVATE -fsanitize=fuzzer)
        # scripts/fuzz reads this list: one "name max_len corpus" per line, 0
        # for libFuzzer's own limit.
        if (NOT ARG_MAX_LEN)
            set (ARG_MAX_LEN 0)
        endif()
        file (APPEND "${CMAKE_BINARY_DIR}/fuzz/targets.txt" "${name} ${ARG_MAX_LEN} ${ARG_CORPUS}\n")
    else()
        target_sources (${name} PRIVATE "${TQ9_FUZZ_DIR}/FuzzReplayMain.cpp")
        if (TQ9_BUILD_TESTS)
            add_test (NAME ${name}.corpus COMMAND ${name} "${ARG_CORPUS}")
            set_tests_properties (${name}.corpus PROPERTIES
                FAIL_REGULAR_EXPRESSION "${TQ9_TEST_FAIL_PATTERN}"
                LABELS "fuzz-corpus")
        endif()
    endif()
endfunction()

if (TQ9_FUZZ)
    file (WRITE "${CMAKE_BINARY_DIR}/fuzz/targets.txt" "")
endif()
