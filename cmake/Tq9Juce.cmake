# The JUCE modules, compiled once into one static library that the program,
# the tests and the tools link.
add_library (tq9_juce STATIC)

target_link_libraries (tq9_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS)

target_compile_definitions (tq9_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        # Assertions and leak reports reach stderr in every build type, so
        # that the tests can fail on them.
        JUCE_LOG_ASSERTIONS=1
        JUCE_CHECK_MEMORY_LEAKS=1
    INTERFACE
        $<TARGET_PROPERTY:tq9_juce,COMPILE_DEFINITIONS>)

target_include_directories (tq9_juce
    INTERFACE
        $<TARGET_PROPERTY:tq9_juce,INCLUDE_DIRECTORIES>)

set_target_properties (tq9_juce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The framework's own sources are not ours to warn about.
target_compile_options (tq9_juce PRIVATE -w)
