#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The desktop's trash, where a preset goes instead of being deleted, so that
    the user can put it back from the file manager.
*/
class DesktopTrash
{
public:
    /** The user's data folder: $XDG_DATA_HOME when it is an absolute path,
        otherwise ~/.local/share. The trash is inside it on Linux. */
    static juce::File getDataHome();

    /** Moves a file to the trash. On Linux the trash in the user's data folder
        is made when there is none yet, and a record of where the file came
        from and when goes beside it. A failure's reason, as the end of a
        sentence without its full stop, leaves the file where it was. */
    static juce::Result moveToTrash (const juce::File& file);
};
