#pragma once

#include <cstddef>

//==============================================================================
/**
    Counts the heap calls (malloc, calloc, realloc, free and the aligned
    allocations, which operator new and delete come down to in every module
    of the process, a plug-in's too) made on the one thread marked as the
    audio thread while counting is on. The program that links HeapCounter.cpp
    takes the place of the C library's allocator functions.
*/
class HeapCounter
{
public:
    /** Makes the calling thread the one whose heap calls are counted. */
    static void markThisThread() noexcept;

    /** Counting on or off; calls made while it is off are not counted. */
    static void setCounting (bool shouldCount) noexcept;

    /** The calls counted since the last reset. */
    static long count() noexcept;
    static void reset() noexcept;

    /** Also writes each counted call's stack to stderr, to find where it comes from. */
    static void setPrintingStacks (bool shouldPrint) noexcept;

    /** Called by the allocator functions for every call. */
    static void noteCall() noexcept;
};
