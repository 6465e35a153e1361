// Hands arbitrary blocks to the state restore, as a host reopening a damaged project would. Whatever
// is accepted must leave usable parameter values and must survive a save and restore unchanged.
#include "fuzz/FuzzChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    VandrellTemplateAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    const auto restored = fuzz::usableValues (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    VandrellTemplateAudioProcessor copy;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());

    fuzz::requireSameValues (restored, fuzz::usableValues (copy));
    if (copy.presetManager.getPresetPath() != processor.presetManager.getPresetPath())
        fuzz::fail ("the preset path did not come back");
    return 0;
}
