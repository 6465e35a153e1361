// The Standalone application: the plug-in's processor and editor hosted by a loop player.
#include "app/AppSettings.h"
#include "app/PlayerWindow.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
class StandaloneApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    // A file named on the command line (as "Open with" in a file manager does) is the loop to play.
    void initialise (const juce::String&) override
    {
        settings = std::make_unique<vandrell::AppSettings>();
        processor = std::make_unique<VandrellTemplateAudioProcessor>();
        window = std::make_unique<vandrell::PlayerWindow> (*processor, *settings);
        for (const auto& argument : getCommandLineParameterArray())
            if (! argument.startsWith ("-"))
                window->getPlayer().openFile (juce::File::getCurrentWorkingDirectory().getChildFile (argument));
    }

    void shutdown() override
    {
        window.reset();
        processor.reset();
        settings.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<vandrell::AppSettings> settings;
    std::unique_ptr<VandrellTemplateAudioProcessor> processor;
    std::unique_ptr<vandrell::PlayerWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }
