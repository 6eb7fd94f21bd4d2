#include "LyraseneStandaloneApp.h"

START_JUCE_APPLICATION (LyraseneStandaloneApp)
