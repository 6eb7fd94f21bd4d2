# tq9_add_juce_library (name [MODULES module...] [DEFINITIONS definition...])
# The JUCE modules compiled once into a static library, with the settings
# every copy of the framework here shares; MODULES and DEFINITIONS add to them.
function (tq9_add_juce_library name)
    cmake_parse_arguments (ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library (${name} STATIC)

    target_link_libraries (${name}
        PRIVATE
            juce::juce_core
            juce::juce_events
            juce::juce_data_structures
            juce::juce_graphics
            juce::juce_gui_basics
            juce::juce_audio_basics
            juce::juce_audio_processors
            ${ARG_MODULES}
        PUBLIC
            juce::juce_recommended_config_flags
            $<IF:$<PLATFORM_ID:Windows>,tq9_image_libraries,juce::pkgconfig_JUCE_IMG_LINUX_DEPS>)

    target_compile_definitions (${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            # Assertions and leak reports reach stderr in every build type, so
            # that the tests can fail on them.
            JUCE_LOG_ASSERTIONS=1
            JUCE_CHECK_MEMORY_LEAKS=1
            ${ARG_DEFINITIONS}
        INTERFACE
            $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)

    target_include_directories (${name}
        INTERFACE
            $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)

    set_target_properties (${name} PROPERTIES
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)

    # The framework's own sources are not ours to warn about.
    target_compile_options (${name} PRIVATE -w)
endfunction()

# The one the program, the plug-ins, the tests and the tools link.
tq9_add_juce_library (tq9_juce)

# The framework's headers take most of the time of compiling one of our
# sources (about 4.5 s of 6): each build folder parses them once into a
# precompiled header that our libraries and executables reuse. The compiler
# takes such a header only with the code model it was made with, so there is
# one for libraries (position-independent, symbols hidden as in src/) and one
# for executables. Targets that change the framework's settings (the plug-in
# hosting of the host tests) keep parsing the headers themselves.
file (WRITE "${CMAKE_BINARY_DIR}/tq9_juce_headers.cpp" "")

foreach (kind library executable)
    add_library (tq9_juce_headers_${kind} OBJECT "${CMAKE_BINARY_DIR}/tq9_juce_headers.cpp")
    target_link_libraries (tq9_juce_headers_${kind} PRIVATE tq9_juce)
    target_precompile_headers (tq9_juce_headers_${kind} PRIVATE <juce_audio_processors/juce_audio_processors.h>)
endforeach()

set_target_properties (tq9_juce_headers_library PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
set_target_properties (tq9_juce_headers_executable PROPERTIES POSITION_INDEPENDENT_CODE FALSE)

# tq9_precompile_juce (target): the target's sources start from the
# framework's precompiled headers.
function (tq9_precompile_juce target)
    get_target_property (type ${target} TYPE)

    if (type STREQUAL "EXECUTABLE")
        target_precompile_headers (${target} REUSE_FROM tq9_juce_headers_executable)
    else()
        target_precompile_headers (${target} REUSE_FROM tq9_juce_headers_library)
    endif()
endfunction()
