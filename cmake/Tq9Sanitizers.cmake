# Sanitizers apply to everything, the JUCE library included, so that
# instrumented and uninstrumented code never mix.
if (TQ9_SANITIZE)
    add_compile_options (-fsanitize=${TQ9_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options (-fsanitize=${TQ9_SANITIZE})
endif()
