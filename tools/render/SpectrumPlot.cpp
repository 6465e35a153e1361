/*
 * Draws the power spectra of a render's input and output into one picture with a shared decibel
 * scale. Both are measured first, because the output's strongest bin becomes the 0 dB reference
 * for the two curves, which keeps their levels comparable. The grid and its labels go down next,
 * then the input's curve, and the output's last so that it lies on top.
 */
#include "SpectrumPlot.h"

#include "WaveformPlot.h"
#include "editor/Theme.h"
#include "offline/PowerSpectrum.h"

#include <cmath>

namespace SpectrumPlot
{
namespace
{
// The margins hold the decibel labels on the left and the frequency labels below; they leave a
// plot of 748 by 170 pixels.
constexpr int left = 44, right = 8, top = 8, bottom = 22;

vandrell::PowerSpectrum spectrumOf (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const auto length = (size_t) buffer.getNumSamples();
    // At 48000 Hz a buffer of 96000 samples loses its first 24000, while one of exactly 48000 is
    // kept whole. More than half a second therefore remains after a skip.
    const auto skip = length > (size_t) sampleRate ? (size_t) (0.5 * sampleRate) : 0;
    return { buffer.getReadPointer (0) + skip, length - skip, sampleRate };
}

// Draws the spectrum as the strongest bin of each pixel column, filled down to the floor.
void drawSpectrum (juce::Graphics& g, const vandrell::PowerSpectrum& spectrum, double reference)
{
    const auto area = plotArea();
    const auto bins = spectrum.size();
    for (int x = 0; x < area.getWidth(); ++x)
    {
        // Neighbouring columns share their boundary, so no bin is left out: with 4096 bins, column
        // 0 takes bins 0 to 4 and column 1 starts at 5. With fewer bins than columns, the minimum
        // of one bin repeats bins instead of leaving gaps.
        const auto from = (size_t) x * bins / (size_t) area.getWidth();
        const auto to = std::max (from + 1, (size_t) (x + 1) * bins / (size_t) area.getWidth());
        double strongest = 0.0;
        for (auto k = from; k < std::min (to, bins); ++k)
            strongest = std::max (strongest, spectrum.at (k));
        // The lower limit keeps the logarithm away from zero; an empty bin comes out at -300 dB
        // and is skipped below.
        const auto decibels = 10.0 * std::log10 (std::max (strongest / reference, 1.0e-30));
        if (decibels <= floorDecibels)
            continue;
        // Decibels run downwards from the top edge: -60 dB is half of the range, so y is 8 + 85 =
        // 93.
        const auto y = (float) area.getY()
                       + (float) (std::min (-decibels, -floorDecibels) / -floorDecibels) * (float) area.getHeight();
        g.fillRect ((float) (area.getX() + x), y, 1.0f, (float) area.getBottom() - y);
    }
}
} // namespace

juce::Rectangle<int> plotArea() { return { left, top, width - left - right, height - top - bottom }; }

juce::Image draw (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate)
{
    const auto inputSpectrum = spectrumOf (input, sampleRate);
    const auto outputSpectrum = spectrumOf (output, sampleRate);
    // Starting above zero keeps the division by the reference defined when the output is silent.
    double reference = 1.0e-30;
    for (size_t k = 0; k < outputSpectrum.size(); ++k)
        reference = std::max (reference, outputSpectrum.at (k));

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (vandrell::Colours::background);
    g.setFont (vandrell::Fonts::label());
    const auto area = plotArea();
    g.setColour (vandrell::Colours::black);
    g.fillRect (area);

    // Every 20 dB, and every 2 kHz (5 kHz above 48 kHz), labelled.
    const auto nyquist = sampleRate / 2.0;
    const auto xOf = [&] (double hz) { return (float) area.getX() + (float) (hz / nyquist) * (float) area.getWidth(); };
    for (int db = 0; db >= (int) floorDecibels; db -= 20)
    {
        const auto y = area.getY() + (int) std::lround ((double) -db / -floorDecibels * (double) area.getHeight());
        g.setColour (juce::Colour (0xff2a2a2a));
        // The -120 dB line falls on y = 178, just past the plot's last row, and is pulled up to
        // 177.
        g.drawHorizontalLine (std::min (y, area.getBottom() - 1), (float) area.getX(), (float) area.getRight());
        g.setColour (vandrell::Colours::grey);
        g.drawText (juce::String (db) + " dB", 0, y - 7, left - 4, 14, juce::Justification::centredRight);
    }
    const auto step = sampleRate > 100000.0 ? 10000.0 : 2000.0;
    // Half the rate itself gets no line: at 48000 Hz the last is at 22 kHz.
    for (int k = 1; k * step < nyquist; ++k)
    {
        const auto x = (int) xOf (k * step);
        g.setColour (juce::Colour (0xff2a2a2a));
        g.drawVerticalLine (x, (float) area.getY(), (float) area.getBottom());
        g.setColour (vandrell::Colours::grey);
        g.drawVerticalLine (x, (float) area.getBottom(), (float) area.getBottom() + 4.0f);
        if (k % (step < 5000.0 ? 2 : 1) == 0)
            g.drawText (juce::String (k * step / 1000.0, 0) + " kHz", x - 30, area.getBottom() + 5, 60, 14,
                        juce::Justification::centred);
    }

    g.setColour (WaveformPlot::inputColour().withAlpha (WaveformPlot::inputOpacity));
    drawSpectrum (g, inputSpectrum, reference);
    g.setColour (WaveformPlot::outputColour());
    drawSpectrum (g, outputSpectrum, reference);
    return image;
}
} // namespace SpectrumPlot
