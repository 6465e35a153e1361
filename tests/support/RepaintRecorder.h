#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Records every area a component asks to repaint, with no window: repaint() hands its area to
// the component's cached image first, and this installs one that notes it and paints as usual.
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& c)
        : component (c)
    {
        component.setCachedComponentImage (new Hook (*this));
        clear();
    }

    ~RepaintRecorder() { component.setCachedComponentImage (nullptr); }

    void clear()
    {
        areas.clear();
        requests = 0;
    }

    juce::Component& component;
    juce::RectangleList<int> areas;
    int requests = 0;

private:
    struct Hook : juce::CachedComponentImage
    {
        explicit Hook (RepaintRecorder& r)
            : recorder (r)
        {}

        void paint (juce::Graphics& g) override { recorder.component.paintEntireComponent (g, true); }
        bool invalidateAll() override { return invalidate (recorder.component.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            recorder.areas.add (area);
            ++recorder.requests;
            return false;
        }
        void releaseResources() override {}

        RepaintRecorder& recorder;
    };
};
