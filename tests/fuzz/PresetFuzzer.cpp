// Loads arbitrary files as presets. A file the manager accepts must leave usable parameter values,
// also after saving and loading it again; a file it refuses must change nothing. That saved values
// come back unchanged is checked on the corpus by the unit tests, where a failure can be replayed.
#include "fuzz/FuzzChecks.h"
#include "presets/PresetFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
juce::File workFolder;

void removeWorkFolder() { workFolder.deleteRecursively(); }
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    const juce::File shm ("/dev/shm");
    const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    workFolder = base.getNonexistentChildFile ("quobble-fuzz-presets", {});
    if (! workFolder.createDirectory())
        fuzz::fail ("cannot create a work folder");
    std::atexit (removeWorkFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = workFolder.getChildFile ("Fuzzed.qp");
    if (! file.replaceWithData (data, size))
        fuzz::fail ("cannot write the input file");

    // A file of another product would only raise the warning box, which needs a display.
    const auto reading = vandrell::readPresetFile (file);
    if (reading.belongsToAnotherProduct)
        return 0;

    VandrellTemplateAudioProcessor processor;
    const auto before = fuzz::usableValues (processor);
    const auto startPath = processor.presetManager.getPresetPath();
    processor.presetManager.loadPreset (file);
    const auto loaded = fuzz::usableValues (processor);

    if (! reading.parameterTree.isValid())
    {
        fuzz::requireSameValues (before, loaded);
        if (processor.presetManager.getPresetPath() != startPath)
            fuzz::fail ("a refused preset became current");
        return 0;
    }

    if (processor.presetManager.getPresetPath() != file.getFullPathName())
        fuzz::fail ("a loaded preset did not become current");

    const auto saved = workFolder.getChildFile ("Saved.qp");
    processor.presetManager.savePreset (saved);
    VandrellTemplateAudioProcessor copy;
    copy.presetManager.loadPreset (saved);
    fuzz::usableValues (copy);
    return 0;
}
