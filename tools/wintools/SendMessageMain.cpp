// tq9-send-message: sends a program's windows the messages Windows sends them
// when it is closed from the taskbar, by taskkill or at the end of a session,
// for the Wine checks of the program's closing.
//
//   tq9-send-message list IMAGE
//   tq9-send-message close IMAGE shown|hidden|all|TITLE
//   tq9-send-message endsession IMAGE
//   tq9-send-message where IMAGE TITLE
//   tq9-send-message move IMAGE TITLE X Y
//
// IMAGE is the executable's file name (vostrel-tq9-control.exe). The windows
// are the process's top-level windows, on any desktop: the shown ones, the
// hidden ones (the framework's message window, titled JUCEWindow, among
// them), all, or those with that title. close posts WM_CLOSE, as taskkill
// does; endsession sends WM_QUERYENDSESSION to each of them and, when
// all agree, WM_ENDSESSION, as Windows does at a logoff. where prints the
// first window with that title's "x y width height" on the screen, move puts
// it there. Exits 1 when no process or window fits (or a session is not let
// end), 2 on bad arguments.

#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace
{
    std::set<DWORD> processesNamed (const wchar_t* image)
    {
        std::set<DWORD> found;
        const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);

        if (snapshot == INVALID_HANDLE_VALUE)
            return found;

        PROCESSENTRY32W entry {};
        entry.dwSize = sizeof (entry);

        for (auto more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
            if (_wcsicmp (entry.szExeFile, image) == 0)
                found.insert (entry.th32ProcessID);

        CloseHandle (snapshot);
        return found;
    }

    struct Search
    {
        std::set<DWORD> processes;
        std::vector<HWND> windows;
    };

    BOOL CALLBACK addIfOwned (HWND window, LPARAM context)
    {
        auto& search = *reinterpret_cast<Search*> (context);
        DWORD process = 0;
        GetWindowThreadProcessId (window, &process);

        if (search.processes.count (process) != 0)
            search.windows.push_back (window);

        return TRUE;
    }

    BOOL CALLBACK searchDesktop (LPWSTR name, LPARAM context)
    {
        if (auto desktop = OpenDesktopW (name, 0, FALSE, DESKTOP_READOBJECTS | DESKTOP_ENUMERATE))
        {
            EnumDesktopWindows (desktop, addIfOwned, context);
            CloseDesktop (desktop);
        }

        return TRUE;
    }

    /** On every desktop, not only this program's own: the program may run on
        one of its own (Wine's virtual desktop). */
    std::vector<HWND> topLevelWindowsOf (const std::set<DWORD>& processes)
    {
        Search search;
        search.processes = processes;
        EnumDesktopsW (GetProcessWindowStation(), searchDesktop, reinterpret_cast<LPARAM> (&search));
        return search.windows;
    }

    /** By its own style: IsWindowVisible says no for a window on another desktop. */
    bool isShown (HWND window)
    {
        return (GetWindowLongPtrW (window, GWL_STYLE) & WS_VISIBLE) != 0;
    }

    std::wstring titleOf (HWND window)
    {
        wchar_t title[256] {};
        GetWindowTextW (window, title, 255);
        return title;
    }

    std::vector<HWND> windowsOf (const wchar_t* image, const std::wstring& which)
    {
        std::vector<HWND> chosen;

        for (auto window : topLevelWindowsOf (processesNamed (image)))
        {
            if (which == L"all" || (which == L"shown" && isShown (window)) || (which == L"hidden" && ! isShown (window))
                || (which != L"shown" && which != L"hidden" && titleOf (window) == which))
                chosen.push_back (window);
        }

        return chosen;
    }

    void list (const std::vector<HWND>& windows)
    {
        for (auto window : windows)
        {
            wchar_t className[256] {};
            GetClassNameW (window, className, 255);
            DWORD process = 0;
            GetWindowThreadProcessId (window, &process);
            std::wprintf (L"%p process %lu %ls class \"%ls\" title \"%ls\"\n", (void*) window, process,
                          isShown (window) ? L"shown" : L"hidden", className, titleOf (window).c_str());
        }
    }

    /** The answers to WM_QUERYENDSESSION, then WM_ENDSESSION when all agree.
        A window gone before it answered counts as agreeing: its program has
        ended already, as it may when asked. */
    bool endSession (const std::vector<HWND>& windows)
    {
        constexpr UINT answerTimeoutMs = 5000;
        bool allAgree = true;

        for (auto window : windows)
        {
            DWORD_PTR answer = 0;
            const auto delivered = SendMessageTimeoutW (window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                                        SMTO_NORMAL, answerTimeoutMs, &answer);
            const auto gone = delivered == 0 && IsWindow (window) == FALSE;
            std::wprintf (L"%p WM_QUERYENDSESSION: %ls\n", (void*) window,
                          gone ? L"gone" : (delivered == 0 ? L"no answer" : (answer != 0 ? L"yes" : L"no")));
            allAgree = allAgree && (gone || (delivered != 0 && answer != 0));
        }

        for (auto window : windows)
        {
            DWORD_PTR ignored = 0;

            if (IsWindow (window))
                SendMessageTimeoutW (window, WM_ENDSESSION, allAgree ? TRUE : FALSE, ENDSESSION_LOGOFF,
                                     SMTO_NORMAL, answerTimeoutMs, &ignored);
        }

        std::wprintf (L"WM_ENDSESSION: %ls\n", allAgree ? L"the session ends" : L"the session goes on");
        return allAgree;
    }

    int usage()
    {
        std::fwprintf (stderr, L"usage: tq9-send-message list IMAGE | close IMAGE shown|hidden|all|TITLE | endsession IMAGE"
                                L" | where IMAGE TITLE | move IMAGE TITLE X Y\n");
        return 2;
    }
}

int wmain (int argc, wchar_t* argv[])
{
    if (argc < 3)
        return usage();

    const std::wstring command = argv[1];
    const auto* image = argv[2];
    const auto arguments = argc - 3;

    const bool known = (command == L"list" && arguments == 0) || (command == L"endsession" && arguments == 0)
                       || (command == L"close" && arguments == 1) || (command == L"where" && arguments == 1)
                       || (command == L"move" && arguments == 3);

    if (! known)
        return usage();

    const std::wstring which = arguments > 0 ? argv[3] : L"all";
    const auto windows = windowsOf (image, which);

    if (windows.empty())
    {
        std::fwprintf (stderr, L"tq9-send-message: no window of %ls fits \"%ls\"\n", image, which.c_str());
        return 1;
    }

    if (command == L"list")
    {
        list (windows);
        return 0;
    }

    if (command == L"where")
    {
        RECT area {};
        GetWindowRect (windows.front(), &area);
        std::wprintf (L"%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left, area.bottom - area.top);
        return 0;
    }

    if (command == L"move")
    {
        const auto moved = SetWindowPos (windows.front(), nullptr, _wtoi (argv[4]), _wtoi (argv[5]), 0, 0,
                                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return moved ? 0 : 1;
    }

    if (command == L"close")
    {
        for (auto window : windows)
            PostMessageW (window, WM_CLOSE, 0, 0);

        std::wprintf (L"WM_CLOSE posted to %u window(s)\n", (unsigned) windows.size());
        return 0;
    }

    return endSession (windows) ? 0 : 1;
}
