// What reaches the output: a WAV played through OpenAL Soft's loopback
// device is mixed into the rendered samples, at the sound volume.

#include "Engine/sound/SoundTestSupport.h"

#include "AudioSystem/OpenAL/cAudioDeviceAL.h"
#include "sound/cSoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using Engine::cAudioDeviceAL;
using Engine::cSoundManager;

namespace {

// Plays a generated 0.1 second clip through the sound manager, pulls the mixed samples out of a
// loopback device and compares them with the clip by correlation. The fixture packs the clip,
// hands the device to the manager and keeps a raw pointer to it, which render uses. The sequence
// matters: play, render past the end of the clip, then update, before a sound is expected to have
// stopped.
constexpr int kRate = 44100;
constexpr size_t kFrames = 4410;

// Two tones and a slow sweep: no lag of it looks like another.
std::vector<int16_t> signal()
{
    std::vector<int16_t> samples(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The sweep's frequency is the derivative of its phase, 300 + 4000t, so it runs from 300
        // to 700 Hz over the clip. The two amplitudes sum to 0.7, so the scaled value stays within
        // about 22937 and fits int16_t.
        const double v = 0.4 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * (300 + 2000 * t) * t);
        samples[i] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return samples;
}

struct Fit {
    size_t lag = 0;
    double correlation = 0;
    double scale = 0;   // output / input
};

// The lag (0..255 frames) at which the left channel best matches the input.
Fit bestFit(const std::vector<float>& stereo, const std::vector<int16_t>& input)
{
    Fit best;
    for (size_t lag = 0; lag < 256; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        // A render of kFrames + 512 = 4922 frames holds the whole input at the largest lag, 4410 +
        // 255 = 4665; a shorter one is compared over the overlap only.
        for (size_t i = 0; i + lag < stereo.size() / 2 && i < input.size(); ++i) {
            const double x = input[i] / 32768.0;
            const double y = stereo[2 * (i + lag)];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // Dividing by both energies makes the match independent of volume, and the guard gives
        // silence a correlation of 0 instead of dividing by zero.
        const double r = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
        // Starting from 0, only a positive match is recorded, so silence leaves lag and scale at
        // 0.
        if (r > best.correlation) {
            best.lag = lag;
            best.correlation = r;
            // Least-squares gain: an output of exactly half the input gives 0.5 here while the
            // correlation is 1.
            best.scale = xy / xx;
        }
    }
    return best;
}

class SoundOutputTest : public ::testing::Test {
protected:
    soundtest::PackedFiles files;
    cAudioDeviceAL* device = nullptr;
    std::unique_ptr<cSoundManager> sounds;

    void SetUp() override
    {
        soundtest::WavSpec wav;
        wav.rate = kRate;
        wav.samples = soundtest::pcm16(signal());
        files.add("sounds/probe.wav", soundtest::makeWav(wav));
        files.start();
        auto loopback = std::make_unique<cAudioDeviceAL>(cAudioDeviceAL::eLoopback, kRate);
        // Taken before the move below, after which the manager owns the device; the pointer must
        // not be used once sounds is reset.
        device = loopback.get();
        sounds = std::make_unique<cSoundManager>(std::move(loopback), std::make_unique<Engine::cAudioSession>(false));
        if (!sounds->isInitialized())
            GTEST_SKIP() << "OpenAL Soft has no loopback device here";
    }
    void TearDown() override { sounds.reset(); }

    std::vector<float> render(size_t frames)
    {
        // Filled with full scale rather than zero, so samples the device fails to write cannot
        // pass for silence.
        std::vector<float> out(frames * 2, 1.0f);
        EXPECT_TRUE(device->renderSamples(out.data(), static_cast<int>(frames)));
        return out;
    }
    static double peak(const std::vector<float>& samples)
    {
        double p = 0;
        for (float s : samples)
            p = std::max(p, static_cast<double>(std::fabs(s)));
        return p;
    }
};

} // namespace

TEST_F(SoundOutputTest, APlayedWavReachesTheOutput)
{
    EXPECT_EQ(peak(render(1024)), 0.0);   // silence before anything plays

    std::unique_ptr<Engine::cSound> sound = sounds->createSound("sounds/probe.wav", false);
    ASSERT_TRUE(sound && sound->play());
    const std::vector<float> out = render(kFrames + 512);
    const Fit fit = bestFit(out, signal());
    EXPECT_GT(fit.correlation, 0.99) << "lag " << fit.lag;
    EXPECT_GT(fit.scale, 0.5);   // a centred mono sound: about 0.71 on each side
    EXPECT_LT(fit.scale, 1.05);
    // Both sides carry it.
    double right = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        right = std::max(right, static_cast<double>(std::fabs(out[i + 1])));
    // The input peaks at no more than 0.7, which at 0.71 per side gives about 0.5, well above this
    // limit.
    EXPECT_GT(right, 0.2);

    // Played out: the next update frees its source and the output is silent.
    sounds->update(0.1f);
    EXPECT_FALSE(sounds->isPlaying(sound.get()));
    EXPECT_LT(peak(render(1024)), 1e-6);
}

TEST_F(SoundOutputTest, TheSoundVolumeScalesWhatIsHeard)
{
    std::unique_ptr<Engine::cSound> full = sounds->createSound("sounds/probe.wav", false);
    ASSERT_TRUE(full && full->play());
    const Fit loud = bestFit(render(kFrames + 512), signal());
    sounds->update(0.1f);
    // A first sound still playing would be mixed into the second render and spoil the ratio.
    ASSERT_FALSE(sounds->isPlaying(full.get()));

    sounds->setSoundVolume(0.5f);
    std::unique_ptr<Engine::cSound> half = sounds->createSound("sounds/probe.wav", false);
    ASSERT_TRUE(half && half->play());
    const Fit quiet = bestFit(render(kFrames + 512), signal());
    EXPECT_GT(quiet.correlation, 0.99);
    // Dividing the two scales cancels the panning gain, so only the volume remains: 0.71 would
    // become about 0.355.
    EXPECT_NEAR(quiet.scale / loud.scale, 0.5, 0.02);
}
