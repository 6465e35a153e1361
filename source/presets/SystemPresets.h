#pragma once

#include <juce_core/juce_core.h>

namespace vandrell
{
// The factory presets that a system-wide install keeps for every user (the Debian package:
// /usr/share/quobble/presets/Factory), and their copy into a user's own Factory folder, where the
// plug-in looks for presets.

// The factory preset folder installed with a module at modulePath: where the module sits as
// `cmake --install` puts this product's modules under a prefix (cmake/Install.cmake),
//     PREFIX/lib/vst3/VandrellQuobble2.vst3/Contents/ARCH-linux/VandrellQuobble2.so
//     PREFIX/lib/lv2/VandrellQuobble2.lv2/VandrellQuobble2.so
//     PREFIX/bin/VandrellQuobble2
// the folder PREFIX/share/quobble/presets/Factory, else none (juce::File()). The path must be
// absolute and without "." or ".." parts. Pure: it looks at no file.
juce::File factoryPresetsInstalledWith (const juce::String& modulePath);

// The real path (links resolved) of the module this code is in: the plug-in's shared object, or the
// program it is linked into. Asked of the dynamic loader, never of the environment. Empty where it
// is unknown; on Linux only.
juce::String pathOfThisModule();

// factoryPresetsInstalledWith (pathOfThisModule()), looked up once.
const juce::File& factoryPresetsInstalledWithThisModule();

// Copies each preset file ("*.qp") of `source` that `factory` lacks into `factory`, making the
// folder (and its parents) as needed. A name that exists in `factory`, as any kind of file, is
// never replaced; nothing else there is changed. Each copy is written under a temporary hidden name
// and put in place only if the name is still free, so an interrupted copy never leaves part of a
// preset. Any failure is silent: what could not be copied is left out. Returns how many presets it
// copied.
int installMissingFactoryPresets (const juce::File& source, const juce::File& factory);
} // namespace vandrell
