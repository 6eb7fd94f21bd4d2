/*
 * Replaces the C library's allocation functions for the process and counts the calls that one
 * marked thread makes while counting is on. Each replacement first passes through noteCall, then
 * hands the request to glibc's own allocator, so the memory itself is managed as usual. The
 * switches and the total are atomics because one thread may set or read them while the marked one
 * allocates; the mark is thread-local, so other threads' calls leave the total alone.
 */
#include "HeapCounter.h"

#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C"
{
    // glibc's allocator under its own names, which calling ours cannot reach.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    std::atomic<bool> counting { false };
    std::atomic<bool> printingStacks { false };
    std::atomic<long> calls { 0 };

    // Thread-locals of the program itself live in its static TLS block, so
    // reading them from inside malloc allocates nothing.
    thread_local bool isMarkedThread = false;
    thread_local bool insideStackPrint = false;

    // Runs inside an allocation call, so it writes straight to the descriptor: stdio or
    // backtrace_symbols could allocate.
    void printStack() noexcept
    {
        // backtrace itself may allocate the first time; those calls are not the audio thread's own.
        insideStackPrint = true;
        void* frames[48];
        const auto depth = backtrace (frames, 48);
        static constexpr char heading[] = "--- heap call on the audio thread:\n";
        [[maybe_unused]] const auto written = write (STDERR_FILENO, heading, sizeof (heading) - 1);
        // Leaves out the two innermost frames, so a full array of 48 prints 46.
        backtrace_symbols_fd (frames + 2, depth - 2, STDERR_FILENO);
        insideStackPrint = false;
    }
}

void HeapCounter::markThisThread() noexcept { isMarkedThread = true; }
void HeapCounter::setCounting (bool shouldCount) noexcept { counting = shouldCount; }
long HeapCounter::count() noexcept { return calls.load(); }
void HeapCounter::reset() noexcept { calls = 0; }
void HeapCounter::setPrintingStacks (bool shouldPrint) noexcept { printingStacks = shouldPrint; }

void HeapCounter::noteCall() noexcept
{
    // Without the insideStackPrint test, an allocation made by backtrace would come back here and
    // recurse.
    if (! isMarkedThread || insideStackPrint || ! counting.load (std::memory_order_relaxed))
        return;

    ++calls;

    if (printingStacks.load (std::memory_order_relaxed))
        printStack();
}

//==============================================================================
extern "C"
{
    void* malloc (size_t size) noexcept
    {
        HeapCounter::noteCall();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        HeapCounter::noteCall();
        return __libc_calloc (count, size);
    }

    // A realloc that has to move the block still counts once, since glibc does not come back
    // through these functions.
    void* realloc (void* block, size_t size) noexcept
    {
        HeapCounter::noteCall();
        return __libc_realloc (block, size);
    }

    void free (void* block) noexcept
    {
        // Freeing nothing is no heap call.
        if (block != nullptr)
            HeapCounter::noteCall();

        __libc_free (block);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        HeapCounter::noteCall();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        HeapCounter::noteCall();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        HeapCounter::noteCall();
        auto* block = __libc_memalign (alignment, size);

        // The error is the return value, and the caller's pointer stays untouched on failure.
        if (block == nullptr)
            return ENOMEM;

        *result = block;
        return 0;
    }
}
