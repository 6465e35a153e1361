#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrell
{
// The editor's palette. The "dark" variants are their base colour at about 15 % opacity.
namespace Colours
{
inline const juce::Colour background { 0xFF2A2A2A };
inline const juce::Colour white { 0xFFDCDCDC };
inline const juce::Colour grey { 0xFF808080 };
inline const juce::Colour dark { 0xFF404040 };
inline const juce::Colour black { 0xFF1C1C1C };
inline const juce::Colour red { 0xFFE65758 };
inline const juce::Colour darkRed { 0x26E65758 };
inline const juce::Colour orange { 0xFFF4824B };
inline const juce::Colour darkOrange { 0x26F4824B };
inline const juce::Colour yellow { 0xFFD9E360 };
inline const juce::Colour darkYellow { 0x26D9E360 };
inline const juce::Colour green { 0xFF7FEE48 };
inline const juce::Colour darkGreen { 0x267FEE48 };
inline const juce::Colour blue { 0xFF52B4EB };
inline const juce::Colour darkBlue { 0x2652B4EB };
inline const juce::Colour vividBlue { 0xFF59C3FF };
} // namespace Colours

// Fonts built from the two embedded faces; every other font is one of them at a point height.
// They are made on first use, since making a typeface needs JUCE's own statics, and released
// when JUCE shuts down.
namespace Fonts
{
const juce::Font& DINosaur();
const juce::Font& DINosaurBold();
const juce::Font& parameter();
const juce::Font& label();
const juce::Font& toggle();
const juce::Font& title();
const juce::Font& time();
const juce::Font& section();
const juce::Font& selector();
const juce::Font& group();
} // namespace Fonts

// Colour identifiers shared by the editor's own controls.
enum ColourIds
{
    buttonColourId = 0x2000100,
    buttonDownColourId = 0x2000101,
    knobIndicatorColourId = 0x2000300,
    knobBodyColourId = 0x2000301,
    canvasInputColourId = 0x2000400,
    canvasWetColourId = 0x2000401,
    dotSwitchColourId = 0x2000801
};
} // namespace vandrell
