#pragma once

#include "LyraseneStandaloneWindow.h"
#include "ProductInfo.h"
#include "QuitSignalHandler.h"
#include "SessionSaver.h"

#if JUCE_LINUX || JUCE_BSD
 #include "DisplayConnection.h"
#endif

#if JUCE_WINDOWS
 #include "WindowsCloseRequests.h"
#endif

//==============================================================================
/**
    The application: opens the settings file, creates the main window, keeps
    the session saved while it runs, and saves it on the way out, whether the
    close button, the desktop, a signal or Windows (a window message, the end
    of the session) asked it to quit, or the display went away.
*/
class LyraseneStandaloneApp : public juce::JUCEApplication
{
public:
    LyraseneStandaloneApp();

    /** The program for the demo: the unit with that name is chosen and
        connected at start, and the session is kept in settings of the
        demo's own, so that the user's stay as they were.
    */
    explicit LyraseneStandaloneApp (const juce::String& demoUnitName);

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual juce::LyraseneStandaloneWindow* createWindow();

    /** The settings options: "<name>.settings" in a folder of that name in the
        user's application-data folder, written only when asked to. */
    static juce::PropertiesFile::Options createSettingsOptions (const juce::String& applicationName);

    juce::ApplicationProperties appProperties;

private:
    std::unique_ptr<juce::LyraseneStandaloneWindow> mainWindow;
    std::unique_ptr<SessionSaver> sessionSaver;
    const juce::String applicationName { ProductInfo::name };
    const juce::String demoUnitName;
    std::unique_ptr<QuitSignalHandler> quitSignalHandler;

   #if JUCE_LINUX || JUCE_BSD
    std::unique_ptr<DisplayConnection> displayConnection;
   #endif

   #if JUCE_WINDOWS
    std::unique_ptr<WindowsCloseRequests> windowsCloseRequests;
   #endif
};
