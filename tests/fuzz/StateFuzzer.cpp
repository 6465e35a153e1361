// Hands arbitrary blocks to the state restore, as a host reopening a damaged project would. Whatever
// is accepted must leave usable parameter values, also after a save and a restore into a new instance,
// and the gesture settings must come back exactly. That the values come back unchanged is checked on
// the corpus by the unit tests, where a failure can be replayed.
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

    juce::ignoreUnused (restored, fuzz::usableValues (copy));
    const auto gestures = processor.getGestureKeyboard().getSettings();
    const auto copied = copy.getGestureKeyboard().getSettings();
    if (copied.baseNote != gestures.baseNote || copied.quantised != gestures.quantised)
        fuzz::fail ("the gesture settings did not come back");
    return 0;
}
