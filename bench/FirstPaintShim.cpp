// Preloaded into a program under test, this library notes when the program
// first puts an image on the screen (the framework draws every window through
// XShmPutImage or XPutImage) and writes the milliseconds since launch and the
// processor milliseconds the process has used to the file named by
// TQ9_FIRST_PAINT_FILE. TQ9_LAUNCH_TIME is the launch moment in
// seconds since the epoch, as bash's EPOCHREALTIME gives it.
//
// The framework loads the X libraries itself and looks their functions up by
// handle, so interposing the two functions directly would never be seen;
// instead dlsym hands out wrappers for them.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    using Dlsym = void* (*) (void*, const char*);
    using PutImage = int (*) (void*, unsigned long, void*, void*, int, int, int, int, unsigned int, unsigned int);
    using ShmPutImage = int (*) (void*, unsigned long, void*, void*, int, int, int, int, unsigned int, unsigned int, int);

    std::atomic<PutImage> realPutImage { nullptr };
    std::atomic<ShmPutImage> realShmPutImage { nullptr };
    std::atomic<bool> painted { false };

    Dlsym realDlsym()
    {
        static const auto fn = []
        {
            for (auto* version : { "GLIBC_2.34", "GLIBC_2.2.5" })
                if (auto* found = dlvsym (RTLD_NEXT, "dlsym", version))
                    return reinterpret_cast<Dlsym> (found);

            return static_cast<Dlsym> (nullptr);
        }();

        return fn;
    }

    /** Seconds since the epoch from text such as "1765780000.123456" (either decimal mark). */
    double parseEpochSeconds (const char* text)
    {
        double whole = 0.0, fraction = 0.0, scale = 0.1;
        bool afterMark = false;

        for (auto* c = text; *c != 0; ++c)
        {
            if (*c == '.' || *c == ',')
                afterMark = true;
            else if (*c >= '0' && *c <= '9')
            {
                if (afterMark)
                {
                    fraction += (*c - '0') * scale;
                    scale *= 0.1;
                }
                else
                {
                    whole = whole * 10.0 + (*c - '0');
                }
            }
        }

        return whole + fraction;
    }

    void noteFirstPaint()
    {
        if (painted.exchange (true))
            return;

        timespec now {};
        clock_gettime (CLOCK_REALTIME, &now);
        const char* launch = std::getenv ("TQ9_LAUNCH_TIME");
        const char* path = std::getenv ("TQ9_FIRST_PAINT_FILE");

        if (launch == nullptr || path == nullptr)
            return;

        // The processor time of every thread so far, which a busy machine
        // stretches much less than the elapsed time.
        timespec processor {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &processor);

        const auto elapsedMs = ((double) now.tv_sec + (double) now.tv_nsec * 1.0e-9 - parseEpochSeconds (launch)) * 1000.0;
        const auto processorMs = ((double) processor.tv_sec + (double) processor.tv_nsec * 1.0e-9) * 1000.0;
        char line[64];
        const auto length = std::snprintf (line, sizeof (line), "%.1f %.1f\n", elapsedMs, processorMs);
        const int file = ::open (path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

        if (file < 0)
            return;

        if (::write (file, line, (size_t) length) != length)
            std::fprintf (stderr, "first paint: cannot write %s\n", path);

        ::close (file);
    }

    int putImage (void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY,
                  int destX, int destY, unsigned int width, unsigned int height)
    {
        const auto result = realPutImage.load() (display, drawable, gc, image, srcX, srcY, destX, destY, width, height);
        noteFirstPaint();
        return result;
    }

    int shmPutImage (void* display, unsigned long drawable, void* gc, void* image, int srcX, int srcY,
                     int destX, int destY, unsigned int width, unsigned int height, int sendEvent)
    {
        const auto result = realShmPutImage.load() (display, drawable, gc, image, srcX, srcY, destX, destY,
                                                    width, height, sendEvent);
        noteFirstPaint();
        return result;
    }
}

extern "C" void* dlsym (void* handle, const char* name)
{
    auto* lookUp = realDlsym();

    if (lookUp == nullptr)
        return nullptr;

    auto* found = lookUp (handle, name);

    if (found == nullptr)
        return found;

    if (std::strcmp (name, "XPutImage") == 0)
    {
        realPutImage = reinterpret_cast<PutImage> (found);
        return reinterpret_cast<void*> (&putImage);
    }

    if (std::strcmp (name, "XShmPutImage") == 0)
    {
        realShmPutImage = reinterpret_cast<ShmPutImage> (found);
        return reinterpret_cast<void*> (&shmPutImage);
    }

    return found;
}
