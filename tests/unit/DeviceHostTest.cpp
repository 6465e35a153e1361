#include "app/DeviceHost.h"
#include "support/FakeAudioDevice.h"
#include "support/PositionRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vandrell;

namespace
{
// Live input through a processor that passes it on: what the device hears is what it gave.
std::vector<std::vector<float>> playThrough (float left, float right, int outputChannels)
{
    constexpr int kSamples = 256;
    PositionRecorder passThrough;
    Player player (passThrough);
    player.setLiveInput (true);
    DeviceHost host (player);
    FakeAudioDevice device (48000.0, kSamples);
    host.audioDeviceAboutToStart (&device);

    const std::vector<float> leftIn (kSamples, left), rightIn (kSamples, right);
    const float* inputs[] = { leftIn.data(), rightIn.data() };
    std::vector<std::vector<float>> heard ((size_t) outputChannels, std::vector<float> (kSamples, -9.0f));
    std::vector<float*> outputs;
    for (auto& channel : heard)
        outputs.push_back (channel.data());
    host.audioDeviceIOCallbackWithContext (inputs, 2, outputs.data(), outputChannels, kSamples, {});
    host.audioDeviceStopped();
    return heard;
}
} // namespace

TEST (DeviceHost, AMonoDeviceHearsBothChannelsFolded)
{
    const auto heard = playThrough (1.0f, 0.5f, 1);
    for (const auto sample : heard[0])
        ASSERT_FLOAT_EQ (sample, 0.75f) << "(L + R) / 2";
}

TEST (DeviceHost, AStereoDeviceHearsEachChannelAndFurtherOutputsSilence)
{
    const auto heard = playThrough (1.0f, 0.5f, 3);
    for (size_t i = 0; i < heard[0].size(); ++i)
    {
        ASSERT_EQ (heard[0][i], 1.0f);
        ASSERT_EQ (heard[1][i], 0.5f);
        ASSERT_EQ (heard[2][i], 0.0f);
    }
}
