#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Renders a component on its own, without a window, into an ARGB image of its size.
inline juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// The centre of a colour in an image, weighted by how much of each pixel it covers. The weight
// function returns 0 for pixels without the colour and 1 for fully covered ones.
inline juce::Point<float> weightedCentre (const juce::Image& image, const std::function<float (juce::Colour)>& weight)
{
    double sum = 0.0, sumX = 0.0, sumY = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto w = (double) weight (image.getPixelAt (x, y));
            sum += w;
            sumX += w * (x + 0.5);
            sumY += w * (y + 0.5);
        }
    return sum > 0.0 ? juce::Point<float> ((float) (sumX / sum), (float) (sumY / sum))
                     : juce::Point<float> (-1.0f, -1.0f);
}

// Colours equal up to the rounding of blending and of unpremultiplying.
inline bool closeColours (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
