/*
 * Supplies the entry point that runs DragSourceApp in the framework's message loop.
 */
#include "DragSourceApp.h"

START_JUCE_APPLICATION (DragSourceApp)
