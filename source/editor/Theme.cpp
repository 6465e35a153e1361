/*
 * Builds one set of fonts from two embedded typefaces and hands out references into it. The first
 * accessor call creates the set, and later calls share it until JUCE's shutdown deletes it. A
 * reference must not be kept beyond that point.
 */
#include "editor/Theme.h"

#include <BinaryData.h>

namespace vandrell::Fonts
{
namespace
{
// The font holds a counted reference to its typeface, so the caller has nothing to free.
juce::Font fontFromEmbeddedFace (const char* data, int size)
{
    return juce::Font (juce::Typeface::createSystemTypefaceFor (data, (size_t) size));
}

class FontSet : private juce::DeletedAtShutdown
{
public:
    // Resets the singleton pointer, which would otherwise dangle once the shutdown has deleted the
    // set.
    ~FontSet() override { clearSingletonInstance(); }

    // Declaration order is construction order: the base fonts come first.
    const juce::Font book = fontFromEmbeddedFace (BinaryData::DINosaurBook_otf, BinaryData::DINosaurBook_otfSize);
    const juce::Font bold = fontFromEmbeddedFace (BinaryData::DINosaurBold_otf, BinaryData::DINosaurBold_otfSize);
    // withPointHeight returns a resized copy on the same typeface, so no face is loaded again for
    // another size.
    const juce::Font parameter = book.withPointHeight (12.0f);
    const juce::Font label = book.withPointHeight (10.0f);
    const juce::Font toggle = book.withPointHeight (13.0f);
    const juce::Font title = book.withPointHeight (13.0f);
    const juce::Font time = bold.withPointHeight (14.0f);
    const juce::Font section = bold.withPointHeight (12.0f);
    const juce::Font selector = bold.withPointHeight (12.0f);
    const juce::Font group = book.withPointHeight (16.0f);

    // With false, a call after the deletion may create the set anew.
    JUCE_DECLARE_SINGLETON (FontSet, false)
};

JUCE_IMPLEMENT_SINGLETON (FontSet)

const FontSet& fonts() { return *FontSet::getInstance(); }
} // namespace

const juce::Font& DINosaur() { return fonts().book; }
const juce::Font& DINosaurBold() { return fonts().bold; }
const juce::Font& parameter() { return fonts().parameter; }
const juce::Font& label() { return fonts().label; }
const juce::Font& toggle() { return fonts().toggle; }
const juce::Font& title() { return fonts().title; }
const juce::Font& time() { return fonts().time; }
const juce::Font& section() { return fonts().section; }
const juce::Font& selector() { return fonts().selector; }
const juce::Font& group() { return fonts().group; }
} // namespace vandrell::Fonts
