#pragma once

#include <juce_core/juce_core.h>

namespace ThreadStopping
{
    /** Asks a thread to stop and waits until it has. The framework's own
        stopThread kills a thread that outlasts its timeout, which could leave
        a lock held; the link's threads always end once asked (every wait and
        read they make is bounded), so on a heavily loaded machine it is
        better to wait a little longer than to kill them.
    */
    inline void stopWithoutKilling (juce::Thread& thread)
    {
        thread.signalThreadShouldExit();
        thread.notify();
        thread.waitForThreadToExit (-1);
    }
}
