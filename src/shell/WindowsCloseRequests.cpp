#include "WindowsCloseRequests.h"

#include <windows.h>

namespace juce
{
    // The framework's hidden message window, which it shares between its
    // modules in the same way.
    extern HWND juce_messageWindowHandle;
}

namespace
{
    // The window procedure is a plain function: it reaches the one live instance here.
    WindowsCloseRequests* current = nullptr;
}

struct WindowsCloseRequests::Procedure
{
    static LRESULT CALLBACK handle (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // A wrapper put over ours later may still call it after ours is gone.
        if (current == nullptr)
            return DefWindowProcW (window, message, wParam, lParam);

        auto& self = *current;
        const auto isMessageWindow = window == self.messageWindow.handle;
        const auto ownProcedure = isMessageWindow ? self.messageWindow.ownProcedure : self.mainWindow.ownProcedure;

        switch (message)
        {
            case WM_CLOSE:
                // The main window's own handling is the close button's.
                if (! isMessageWindow)
                    break;

                self.quit();
                return 0;

            case WM_QUERYENDSESSION:
                // Saved now, since the session may end without another word;
                // the program goes on in case another program refuses.
                self.saveSession();
                return TRUE;

            case WM_ENDSESSION:
                if (wParam == FALSE)
                    return 0;

                // Windows may end the process as soon as this returns.
                self.saveSession();
                self.quit();
                return 0;

            default:
                break;
        }

        return CallWindowProcW (reinterpret_cast<WNDPROC> (ownProcedure), window, message, wParam, lParam);
    }
};

WindowsCloseRequests::WindowsCloseRequests (juce::Component& window, std::function<void()> quitToUse,
                                            std::function<void()> saveSessionToUse)
    : quit (std::move (quitToUse)), saveSession (std::move (saveSessionToUse))
{
    jassert (current == nullptr);
    current = this;

    wrap (messageWindow, juce::juce_messageWindowHandle);

    if (auto* peer = window.getPeer())
        wrap (mainWindow, peer->getNativeHandle());
}

WindowsCloseRequests::~WindowsCloseRequests()
{
    unwrap (mainWindow);
    unwrap (messageWindow);
    current = nullptr;
}

void WindowsCloseRequests::wrap (WrappedWindow& window, void* handle)
{
    if (handle == nullptr)
        return;

    const auto ownProcedure = SetWindowLongPtrW (static_cast<HWND> (handle), GWLP_WNDPROC,
                                                 reinterpret_cast<LONG_PTR> (&Procedure::handle));

    if (ownProcedure != 0)
        window = { handle, ownProcedure };
}

void WindowsCloseRequests::unwrap (WrappedWindow& window)
{
    const auto handle = static_cast<HWND> (window.handle);

    // Only while the procedure is still ours: a window gone, or wrapped again
    // by someone else since, is left as it is.
    if (handle != nullptr && IsWindow (handle)
        && GetWindowLongPtrW (handle, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR> (&Procedure::handle))
        SetWindowLongPtrW (handle, GWLP_WNDPROC, window.ownProcedure);

    window = {};
}
