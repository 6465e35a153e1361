#pragma once

namespace vandrell
{
// The Tone filter on the wet signal. Below 0 a low-pass whose cut-off falls from 20 kHz towards
// 200 Hz, above 0 a high-pass whose cut-off rises from 20 Hz towards 5 kHz, both 12 dB per
// octave (Butterworth, so a setting's cut-off is its -3 dB point); at exactly 0 it does not run.
//
// A state-variable filter in the trapezoidal form, whose coefficients follow a glide of the
// setting, so that automation neither zips nor clicks and no setting is unstable at any rate.
// Within kBlendRange of 0 the filtered signal is blended with its input, which makes the change
// of type at 0, and the start from off, seamless.
class ToneFilter
{
public:
    static constexpr float kBlendRange = 0.02f;
    // Coefficients are computed anew this often while the setting glides.
    static constexpr int kUpdateInterval = 16;

    void prepare (float sampleRate);

    // Off, with the glide at the next setting given.
    void reset();

    // Filters one or two channels in place towards `tone` in -1..1 (`right` may be null).
    void process (float* left, float* right, int numSamples, float tone);

    // The cut-off in Hz of a setting other than 0, before it is held below the Nyquist frequency.
    static double cutoffFor (float tone);

    bool isRunning() const { return ! (current == 0.0f && target == 0.0f); }

private:
    struct Coefficients
    {
        double a[3] = { 1.0, 0.0, 0.0 }; // the integrators' gains
        double blend = 0.0; // the filtered share of the output
        bool highPass = false;
    };

    Coefficients coefficientsFor (float tone) const;
    // One update interval's step of the glide.
    void glide();
    // At each point of the update grid: whether the filter runs through the coming interval, its
    // coefficients and blend ramp, and the glide's next step.
    void beginInterval (float firstLeft, float firstRight);

    double sampleRate = 48000.0;
    float glideCoefficient = 0.0f;
    float current = 0.0f; // the setting as it glides
    float target = 0.0f;
    bool primed = false;
    bool running = false; // the integrators hold a state from the run before
    Coefficients coefficients;
    float coefficientsSetting = 0.0f; // the setting the coefficients were computed for
    double previousBlend = 0.0;
    // The coming interval's blend ramp, and where the grid stands in it.
    double blendFrom = 0.0, blendStep = 0.0;
    bool intervalRuns = false;
    bool intervalSettled = false;
    int intoInterval = 0;
    // The trapezoidal integrators' states: the first's left and right, then the second's.
    double states[4] = {};
};
} // namespace vandrell
