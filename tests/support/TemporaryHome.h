#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

// Points HOME at a new empty folder for the lifetime of an instance, so that everything JUCE
// expands from "~" (settings, preset folders) stays away from the real home and from tests
// running in parallel. JUCE reads HOME on every expansion.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;

        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("quobble-home-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary home folder");

        folder = juce::File (pattern);
        setenv ("HOME", pattern.c_str(), 1);
    }

    ~TemporaryHome()
    {
        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);
        else
            unsetenv ("HOME");

        folder.deleteRecursively();
    }

    const juce::File& getFolder() const { return folder; }

private:
    std::optional<std::string> previousHome;
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryHome)
};
