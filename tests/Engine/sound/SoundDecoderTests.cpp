// Sound decoding: the memory file's seek rule, the WAV and Ogg Vorbis format
// tables, damaged and lying files, and the upload into real OpenAL buffers.

#include "Engine/sound/SoundTestSupport.h"

#include "AudioSystem/OpenAL/cAudioBufferAL.h"
#include "AudioSystem/OpenAL/cAudioDeviceAL.h"
#include "sound/PcmWave.h"
#include "sound/cMemoryFile.h"
#include "sound/cSoundManager.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Engine::cMemoryFile;
using Engine::PcmWave;
using soundtest::WavSpec;

namespace {

// The length comes from the string, so zero bytes inside the sound data do not cut it short.
cMemoryFile memory(const std::string& bytes)
{
    return cMemoryFile(bytes.data(), bytes.size());
}

// Decodes straight from the bytes, with no resource manager or audio device involved.
bool decodeWav(const std::string& bytes, PcmWave& wave)
{
    cMemoryFile file = memory(bytes);
    return Engine::constructFromWav(file, wave);
}

bool decodeOgg(const std::string& bytes, PcmWave& wave)
{
    cMemoryFile file = memory(bytes);
    return Engine::constructFromOgg(file, wave);
}

} // namespace

// ---- memory file ------------------------------------------------------------------------

TEST(MemoryFile, SeekIsLimitedToTheContentAndTellsWhenItWas)
{
    // One row moves to start, then seeks by offset from origin, and gives the expected return
    // value and final position.
    struct Case {
        int64_t start;
        int64_t offset;
        int origin;
        int64_t answer;
        uint32_t position;
    };
    // The content is 10 bytes long. Origin 0 counts from the beginning, 1 from the current
    // position and 2 backwards from the end, so offset 4 from the end lands on 10 - 4 = 6. A
    // target outside 0 to 10 is limited to the nearer edge and answered with -1: 6 + 5 = 11 stops
    // at 10. The last row has an unknown origin, which leaves the position at 3 and still answers
    // 0.
    const Case cases[] = {
        {0, 4, 0, 0, 4},    {0, 10, 0, 0, 10},  {0, 11, 0, -1, 10}, {0, -1, 0, -1, 0},
        {6, 3, 1, 0, 9},    {6, -6, 1, 0, 0},   {6, 5, 1, -1, 10},  {6, -7, 1, -1, 0},
        {0, 0, 2, 0, 10},   {0, 4, 2, 0, 6},    {0, 10, 2, 0, 0},   {0, 11, 2, -1, 0},
        {0, -1, 2, -1, 10}, {3, 2, 7, 0, 3},
    };
    for (const Case& c : cases) {
        cMemoryFile file = memory("0123456789");
        // The start values lie between 0 and 6, inside the content, so this first seek is not
        // limited itself.
        file.seek(c.start, 0);
        EXPECT_EQ(file.seek(c.offset, c.origin), c.answer) << c.offset << " origin " << c.origin;
        EXPECT_EQ(file.getPosition(), c.position) << c.offset << " origin " << c.origin;
    }
}

TEST(MemoryFile, ReadsNeverPastTheEndAndWritesNothing)
{
    cMemoryFile file = memory("abcdef");
    // Larger than the 6 bytes of content, so the second read can ask for 8 when 2 are left and
    // must report the 2 it really got.
    char buffer[8] = {};
    EXPECT_EQ(file.read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(file.read(buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(file.read(buffer, 8), 0u);
    // A refused write reports 0 bytes and must leave the size as it was.
    EXPECT_EQ(file.write("xy", 2), 0u);
    EXPECT_EQ(file.getSize(), 6u);
    EXPECT_FALSE(file.isEncrypted());
}

TEST(MemoryFile, ReadsAPackEntryWholeAndIsEmptyForAMissingFile)
{
    soundtest::PackedFiles files;
    const std::string content = soundtest::pcmRamp(70000);
    // Files are added before start(), as in the other tests that use a pack.
    files.add("sounds/ramp.bin", content);
    files.start();

    cMemoryFile found("sounds/ramp.bin");
    // Stops the test on a wrong size, because the read below uses a buffer of the expected length.
    ASSERT_EQ(found.getSize(), content.size());
    std::string back(content.size(), '\0');
    EXPECT_EQ(found.read(back.data(), back.size()), content.size());
    EXPECT_EQ(back, content);

    LogCapture log;
    cMemoryFile missing("sounds/none.wav");
    // A missing file shows as size 0 and not as an exception, so a decoder simply sees an empty
    // file.
    EXPECT_EQ(missing.getSize(), 0u);
}

// ---- WAV --------------------------------------------------------------------------------

TEST(WavDecoding, FormatTable)
{
    // Six samples of two bytes, hence the 12 bytes expected in the 16-bit rows. The 8-bit string
    // has six bytes: six mono frames or three stereo ones.
    const std::string mono16 = soundtest::pcm16({0, 1000, -1000, 32767, -32768, 5});
    const std::string stereo8 = "\x10\x20\x30\x40\x50\x60";
    // The trailing defaults serve the refused rows, for which the loop stops before it looks at
    // them.
    struct Case {
        const char* what;
        WavSpec spec;
        bool decodes;
        int bits = 0;
        int channels = 0;
        size_t bytes = 0;
    };
    WavSpec base;
    base.samples = mono16;
    // Changes a copy of the base, so a row differs from plain 16-bit mono in just what its lambda
    // sets and cannot affect another row.
    auto with = [&base](const std::function<void(WavSpec&)>& change) {
        WavSpec spec = base;
        change(spec);
        return spec;
    };
    // The rows fix what is tolerated and what is not. Padding after an odd chunk has to be
    // skipped, or the next chunk header would be read one byte early. Half a frame at the end is
    // cut: 12 + 1 = 13 bytes of data come out as 12. A declared size of 13 with 12 bytes present
    // is refused instead of being shortened.
    const Case cases[] = {
        {"16-bit mono PCM", base, true, 16, 1, 12},
        {"8-bit stereo PCM", with([&](WavSpec& s) { s.bits = 8; s.channels = 2; s.samples = stereo8; }), true, 8, 2, 6},
        {"8-bit mono PCM", with([&](WavSpec& s) { s.bits = 8; s.samples = stereo8; }), true, 8, 1, 6},
        {"16-bit stereo PCM", with([](WavSpec& s) { s.channels = 2; }), true, 16, 2, 12},
        {"format chunk of 18 bytes", with([](WavSpec& s) { s.formatExtra = std::string(2, '\0'); }), true, 16, 1, 12},
        {"odd format chunk, padded", with([](WavSpec& s) { s.formatExtra = "x"; }), true, 16, 1, 12},
        {"LIST before data", with([](WavSpec& s) { s.chunksBefore = {soundtest::chunk("LIST", "INFOabcd")}; }),
         true, 16, 1, 12},
        {"odd LIST before data, padded",
         with([](WavSpec& s) { s.chunksBefore = {soundtest::chunk("LIST", "INFOabc")}; }), true, 16, 1, 12},
        {"half a frame at the end", with([](WavSpec& s) { s.samples += "\x7F"; }), true, 16, 1, 12},
        {"fact before data", with([](WavSpec& s) { s.chunksBefore = {soundtest::chunk("fact", "abcd")}; }), false},
        {"two LIST chunks", with([](WavSpec& s) {
             // One LIST chunk in front of the data is skipped, as the rows above show, but a
             // second one makes the decoder give up, just as a fact chunk does.
             s.chunksBefore = {soundtest::chunk("LIST", "ab"), soundtest::chunk("LIST", "cd")};
         }), false},
        {"IEEE float", with([](WavSpec& s) { s.format = 3; s.bits = 32; }), false},
        {"extensible", with([](WavSpec& s) { s.format = 0xFFFE; }), false},
        {"ADPCM", with([](WavSpec& s) { s.format = 2; s.bits = 4; }), false},
        {"24 bits", with([](WavSpec& s) { s.bits = 24; }), false},
        {"no channel", with([](WavSpec& s) { s.channels = 0; }), false},
        {"three channels", with([](WavSpec& s) { s.channels = 3; }), false},
        {"rate 0", with([](WavSpec& s) { s.rate = 0; }), false},
        {"data longer than the file", with([](WavSpec& s) { s.declaredSize = 13; }), false},
        {"data size of 4 GB", with([](WavSpec& s) { s.declaredSize = 0xFFFFFFFF; }), false},
        {"no samples", with([](WavSpec& s) { s.samples.clear(); }), false},
        {"format chunk of 1024 bytes", with([](WavSpec& s) { s.formatExtra = std::string(1008, '\0'); }), false},
    };
    for (const Case& c : cases) {
        // Made anew for each row, so messages from refused rows do not pile up.
        LogCapture log;
        PcmWave wave;
        const bool decoded = decodeWav(soundtest::makeWav(c.spec), wave);
        EXPECT_EQ(decoded, c.decodes) << c.what;
        if (!decoded) {
            // A refusal must not leave half a result behind; callers may take empty data to mean
            // no sound.
            EXPECT_TRUE(wave.data.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(wave.bits, c.bits) << c.what;
        EXPECT_EQ(wave.channels, c.channels) << c.what;
        // No row that decodes sets a rate, so this is the rate a WavSpec starts with.
        EXPECT_EQ(wave.sampleRate, 22050) << c.what;
        // Checked before the contents, and in bytes. The substr below then leaves out the half
        // frame that the decoder drops.
        ASSERT_EQ(wave.size(), c.bytes) << c.what;
        EXPECT_EQ(std::string(wave.data.begin(), wave.data.end()), c.spec.samples.substr(0, c.bytes)) << c.what;
    }
}

TEST(WavDecoding, RefusesWhatIsNotARiffWave)
{
    // The damaged files below are cut from this one or have one tag replaced. In a plain WAV file
    // the RIFF tag is at byte 0, the WAVE tag at byte 8 and the first chunk's name at byte 12. The
    // header takes 44 bytes, so a cut at 43 ends one byte inside it.
    const std::string good = soundtest::makeWav(WavSpec {});
    std::vector<std::string> bad = {
        "", "RIFF", good.substr(0, 20), good.substr(0, 43),
        "RIFX" + good.substr(4), good.substr(0, 8) + "AVI " + good.substr(12),
        good.substr(0, 12) + "data" + good.substr(16),
    };
    for (const std::string& bytes : bad) {
        PcmWave wave;
        EXPECT_FALSE(decodeWav(bytes, wave)) << bytes.size() << " bytes";
        EXPECT_TRUE(wave.data.empty());
    }
}

TEST(WavDecoding, TheCommittedSoundsDecode)
{
    // These two cover both sample widths and two rates with real files. The upload test below
    // relies on shot.wav being 16-bit mono as well.
    PcmWave click;
    ASSERT_TRUE(decodeWav(soundtest::dataFile("pack/sounds/click.wav"), click));
    EXPECT_EQ(click.bits, 8);
    EXPECT_EQ(click.channels, 1);
    EXPECT_EQ(click.sampleRate, 22050);
    PcmWave shot;
    ASSERT_TRUE(decodeWav(soundtest::dataFile("pack/sounds/shot.wav"), shot));
    EXPECT_EQ(shot.bits, 16);
    EXPECT_EQ(shot.channels, 1);
    EXPECT_EQ(shot.sampleRate, 44100);
}

// ---- Ogg Vorbis -------------------------------------------------------------------------

TEST(OggDecoding, MonoAndStereoBecome16BitOfTheirLength)
{
    // Frames are counted per channel, so 100 stereo frames would take 100 * 2 * 2 = 400 bytes.
    struct Case {
        const char* file;
        int channels;
        size_t frames;
    };
    const Case cases[] = {
        {"pack/sounds/coin.ogg", 1, soundtest::kCoinFrames},
        {"pack/sounds/build_tower.ogg", 2, soundtest::kBuildTowerFrames},
    };
    for (const Case& c : cases) {
        PcmWave wave;
        ASSERT_TRUE(decodeOgg(soundtest::dataFile(c.file), wave)) << c.file;
        EXPECT_EQ(wave.bits, 16) << c.file;
        EXPECT_EQ(wave.channels, c.channels) << c.file;
        EXPECT_EQ(wave.sampleRate, 44100) << c.file;
        EXPECT_EQ(wave.size(), c.frames * static_cast<size_t>(c.channels) * 2) << c.file;
        // Real audio, not a silent buffer.
        int16_t peak = 0;
        for (size_t i = 0; i + 1 < wave.size(); i += 2) {
            // Joins two bytes with the low one first: 0x10 followed by 0x27 gives 0x2710, which is
            // 10000.
            const auto s = static_cast<int16_t>(wave.data[i] | (wave.data[i + 1] << 8));
            peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
        }
        // Roughly a tenth of full scale. A buffer of the right size that was never filled would
        // pass the checks above but not this one.
        EXPECT_GT(peak, 3000) << c.file;
    }
}

TEST(OggDecoding, TheBufferHoldsOnlyWhatWasDecoded)
{
    // The last page claims far more samples than the stream holds.
    for (const uint64_t granule : {uint64_t(1013230), uint64_t(1) << 40, uint64_t(1) << 62}) {
        // The granule position of a stream's last page states its length in samples. A decoder
        // that reserved memory by it would ask for 2 TiB at 2^40 mono samples of two bytes, so the
        // size has to come from what is really decoded.
        const std::string lying = soundtest::rewriteOggPages(
            soundtest::dataFile("pack/sounds/coin.ogg"), [granule](std::string& page, size_t, bool last) {
                // The other pages keep their positions, so the audio itself stays intact.
                if (last)
                    soundtest::setPageGranule(page, granule);
            });
        PcmWave wave;
        ASSERT_TRUE(decodeOgg(lying, wave)) << granule;
        // The sound is mono with two bytes a sample, so half the size is the number of frames.
        const size_t frames = wave.size() / 2;
        EXPECT_GE(frames, soundtest::kCoinFrames) << granule;
        EXPECT_LT(frames, soundtest::kCoinFrames + 4096) << granule;   // at most the untrimmed last block
        // No spare memory may stay attached to the wave, whatever length the file claimed.
        EXPECT_EQ(wave.data.capacity(), wave.size()) << granule;
    }
}

TEST(OggDecoding, ChainsKeepOneLayout)
{
    // Streams joined in one Ogg file are told apart by their serial numbers, so the second copy
    // needs one of its own.
    auto withSerial = [](const std::string& ogg, uint32_t serial) {
        return soundtest::rewriteOggPages(ogg, [serial](std::string& page, size_t, bool) {
            soundtest::setPageSerial(page, serial);
        });
    };
    const std::string mono = soundtest::dataFile("pack/sounds/coin.ogg");
    const std::string stereo = soundtest::dataFile("pack/sounds/build_tower.ogg");

    PcmWave same;
    ASSERT_TRUE(decodeOgg(mono + withSerial(mono, 77), same));
    // Two streams in a row, each of kCoinFrames mono samples of two bytes.
    EXPECT_EQ(same.size(), 2 * soundtest::kCoinFrames * 2);
    EXPECT_EQ(same.channels, 1);

    LogCapture log;
    PcmWave mixed;
    // The first stream is fine and could be decoded, but one wave has one channel count. The whole
    // file is refused, and the mono part must not remain in the result.
    EXPECT_FALSE(decodeOgg(mono + withSerial(stereo, 77), mixed));
    EXPECT_TRUE(mixed.data.empty());
}

TEST(OggDecoding, RefusesWhatIsNotVorbis)
{
    const std::string ogg = soundtest::dataFile("pack/sounds/coin.ogg");
    // An empty file, the page marker alone, a sound of another format, a real Ogg file cut at 200
    // bytes, and bytes without a single page.
    const std::vector<std::string> bad = {
        "", "OggS", soundtest::makeWav(WavSpec {}), ogg.substr(0, 200), std::string(5000, 'x'),
    };
    for (const std::string& bytes : bad) {
        LogCapture log;
        PcmWave wave;
        EXPECT_FALSE(decodeOgg(bytes, wave)) << bytes.size() << " bytes";
        EXPECT_TRUE(wave.data.empty());
    }
}

// ---- upload into OpenAL buffers ---------------------------------------------------------

class SoundUploadTest : public ::testing::Test {
protected:
    // Declared before the manager, so the resources outlive it.
    soundtest::PackedFiles files;
    std::unique_ptr<Engine::cSoundManager> sounds;

    // Call it after adding the files. GTEST_SKIP leaves just this function, not the test that
    // called it, so a test has to check isInitialized() afterwards and return by itself.
    void start()
    {
        files.start();
        sounds = std::make_unique<Engine::cSoundManager>(std::make_unique<Engine::cAudioDeviceAL>(),
                                                         std::make_unique<Engine::cAudioSession>(false));
        if (!sounds->isInitialized())
            GTEST_SKIP() << "no OpenAL device (ALSOFT_DRIVERS=null gives one)";
    }
    // Releases the manager while the resources still exist, since their buffers belong to its
    // device.
    void TearDown() override { sounds.reset(); }

    // The bits and channels OpenAL holds for the sound's buffer; -1 without one.
    std::pair<int, int> uploaded(const std::string& name)
    {
        Engine::cSoundResource* resource = files.resources()->getSound(name);
        if (!resource || !resource->getBuffer())
            return {-1, -1};
        // This cast holds because start() gives the manager an OpenAL device; with another device
        // it would be wrong.
        const auto* buffer = static_cast<const Engine::cAudioBufferAL*>(resource->getBuffer());
        // Zero matches no expected layout, so a query that fails and writes nothing fails the
        // comparison too.
        ALint bits = 0;
        ALint channels = 0;
        alGetBufferi(buffer->getName(), AL_BITS, &bits);
        alGetBufferi(buffer->getName(), AL_CHANNELS, &channels);
        return {bits, channels};
    }
};

TEST_F(SoundUploadTest, BuffersKeepTheDecodedLayout)
{
    WavSpec mono8;
    mono8.bits = 8;
    mono8.samples = soundtest::pcmRamp(400);
    // Well-formed 16-bit samples behind a fact chunk, the order that the format table expects to
    // be refused.
    WavSpec fact;
    fact.samples = soundtest::pcmRamp(400);
    fact.chunksBefore = {soundtest::chunk("fact", "abcd")};
    files.add("sounds/mono8.wav", soundtest::makeWav(mono8));
    files.add("sounds/fact.wav", soundtest::makeWav(fact));
    files.add("sounds/coin.ogg", soundtest::dataFile("pack/sounds/coin.ogg"));
    files.add("sounds/build_tower.ogg", soundtest::dataFile("pack/sounds/build_tower.ogg"));
    files.add("sounds/shot.wav", soundtest::dataFile("pack/sounds/shot.wav"));
    files.add("sounds/text.wav", "this is no sound");
    start();
    // Needed because the skip inside start() does not end this test.
    if (!sounds->isInitialized())
        return;

    // Begins after start(), so it holds what loading the sounds reports and not the messages of
    // opening the device.
    LogCapture log;
    EXPECT_EQ(uploaded("sounds/mono8.wav"), std::make_pair(8, 1));
    EXPECT_EQ(uploaded("sounds/shot.wav"), std::make_pair(16, 1));
    EXPECT_EQ(uploaded("sounds/coin.ogg"), std::make_pair(16, 1));
    EXPECT_EQ(uploaded("sounds/build_tower.ogg"), std::make_pair(16, 2));
    // Neither WAV nor Ogg, or missing: the resource exists without a buffer.
    EXPECT_EQ(uploaded("sounds/fact.wav"), std::make_pair(-1, -1));
    EXPECT_EQ(uploaded("sounds/text.wav"), std::make_pair(-1, -1));
    EXPECT_EQ(uploaded("sounds/missing.wav"), std::make_pair(-1, -1));
    EXPECT_NE(files.resources()->getSound("sounds/missing.wav"), nullptr);
    EXPECT_TRUE(log.contains("(WW) SOUND: 'sounds/text.wav' is neither a PCM WAV nor an Ogg Vorbis sound"));
    // A resource without a buffer cannot become a sound, although the resource itself exists.
    EXPECT_EQ(sounds->createSound("sounds/fact.wav", false), nullptr);
}
