#include "LyraseneStandaloneApp.h"

#include "AudioPluginAudioProcessor.h"

LyraseneStandaloneApp::LyraseneStandaloneApp()
{
    appProperties.setStorageParameters (createSettingsOptions (applicationName));
}

LyraseneStandaloneApp::LyraseneStandaloneApp (const juce::String& demoUnit)
    : demoUnitName (demoUnit)
{
    appProperties.setStorageParameters (createSettingsOptions (applicationName + " Demo"));
}

juce::PropertiesFile::Options LyraseneStandaloneApp::createSettingsOptions (const juce::String& name)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = ".settings";
    // The framework's own default on Linux is a hidden folder in the home
    // folder; the user's application-data folder keeps the settings beside
    // the logs.
    options.folderName = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile (name)
                             .getFullPathName();
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Never by itself: the session saver decides when the file is written.
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

const juce::String LyraseneStandaloneApp::getApplicationName() { return applicationName; }
const juce::String LyraseneStandaloneApp::getApplicationVersion() { return ProductInfo::version; }
bool LyraseneStandaloneApp::moreThanOneInstanceAllowed() { return true; }

void LyraseneStandaloneApp::initialise (const juce::String&)
{
    quitSignalHandler = std::make_unique<QuitSignalHandler> ([this] { systemRequestedQuit(); });

    mainWindow.reset (createWindow());
    sessionSaver = std::make_unique<SessionSaver> (*mainWindow->getPluginHolder(), *mainWindow,
                                                   *appProperties.getUserSettings());

   #if JUCE_LINUX || JUCE_BSD
    // After the window: the framework installs its own handler as it opens the display.
    displayConnection = std::make_unique<DisplayConnection> ([this]
    {
        // Whatever thread noticed the loss, the file on disk is at most a
        // second old; only the message thread may bring it up to date.
        if (sessionSaver != nullptr && juce::MessageManager::getInstance()->isThisTheMessageThread())
            sessionSaver->saveNow();
    });
   #endif

   #if JUCE_WINDOWS
    windowsCloseRequests = std::make_unique<WindowsCloseRequests> (*mainWindow, [this] { systemRequestedQuit(); }, [this]
    {
        if (sessionSaver != nullptr)
            sessionSaver->saveNow();
    });
   #endif

    mainWindow->setVisible (true);
}

void LyraseneStandaloneApp::shutdown()
{
   #if JUCE_WINDOWS
    // Before the main window goes, whose procedure it wraps.
    windowsCloseRequests = nullptr;
   #endif

    if (sessionSaver != nullptr)
        sessionSaver->saveNow();

    sessionSaver = nullptr;
    mainWindow = nullptr;

   #if JUCE_LINUX || JUCE_BSD
    displayConnection = nullptr;
   #endif

    quitSignalHandler = nullptr;
}

void LyraseneStandaloneApp::anotherInstanceStarted (const juce::String&) {}

void LyraseneStandaloneApp::systemRequestedQuit()
{
   #if JUCE_WINDOWS
    // The framework's windows answer the end of the session with this, and
    // Windows may end the process soon after: the session is saved at once.
    if (sessionSaver != nullptr)
        sessionSaver->saveNow();
   #endif

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }
    else
    {
        quit();
    }
}

juce::LyraseneStandaloneWindow* LyraseneStandaloneApp::createWindow()
{
    std::function<void (juce::AudioProcessor&)> chooseDemoUnit;

    // A demo shows its unit connected from the start, and again at the next;
    // a session it saved has it chosen already.
    if (demoUnitName.isNotEmpty())
        chooseDemoUnit = [name = demoUnitName] (juce::AudioProcessor& created)
        {
            if (auto* processor = dynamic_cast<AudioPluginAudioProcessor*> (&created))
            {
                processor->autoConnect = true;
                processor->deviceWatcher.chooseUnit (name);
            }
        };

    // The demo says so in its title, so that it is never taken for a real
    // unit's window. ASCII: the framework gives the window manager no dash.
    const auto title = demoUnitName.isEmpty() ? getApplicationName()
                                              : getApplicationName() + " - " + ProductInfo::demoTitle;

    return new juce::LyraseneStandaloneWindow (title,
                                               juce::LookAndFeel::getDefaultLookAndFeel()
                                                   .findColour (juce::ResizableWindow::backgroundColourId),
                                               appProperties.getUserSettings(),
                                               chooseDemoUnit);
}
