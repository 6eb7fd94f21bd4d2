/*
 * Supplies the entry point that runs MinimalWindowApp in the framework's message loop.
 */
#include "MinimalWindowApp.h"

START_JUCE_APPLICATION (MinimalWindowApp)
