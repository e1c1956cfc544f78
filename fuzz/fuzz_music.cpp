// Music tracks (AAC in MP4, or ADTS) through the decoder the music thread
// uses: the bytes become a track file, which is opened, decoded packet by
// packet, rewound and decoded again. An opened track has one or two output
// channels, a positive rate and whole sample frames. The decoder reads files
// of the file system only (its protocol list is "file"), so the bytes go
// through one rather than through a memory file.

#include "FuzzFolders.h"
#include "sound/cMusicDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::string s_track;
// The decoded samples of one input, kept across inputs so that their memory
// is not taken anew each time.
std::vector<int16_t> s_samples;

// Decodes at most a few packets; answers false on a broken promise.
bool decode(Engine::cMusicDecoder& decoder)
{
    std::vector<int16_t>& samples = s_samples;
    samples.clear();
    for (int round = 0; round < 16; ++round) {
        const int64_t before = decoder.getNextPacket();
        const uint32_t read = decoder.readPackets(4, samples);
        if (read > 4 || decoder.getNextPacket() != before + read)
            return false;
        if (read == 0)
            break;
    }
    return samples.size() % static_cast<size_t>(decoder.getChannels()) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_track = fuzz::makeTempFolders("fuzz-music") + "/bundle/track.m4a";
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeFile(s_track, std::string(reinterpret_cast<const char*>(data), size));
    Engine::cMusicDecoder decoder;
    if (!decoder.open(s_track))
        return 0;
    if (decoder.getChannels() < 1 || decoder.getChannels() > 2 || decoder.getSampleRate() <= 0 ||
        decoder.getMaxPacketSize() == 0 || decoder.getFramesPerPacket() == 0)
        std::abort();
    const Engine::sMusicBufferPlan plan = Engine::planMusicBuffers(
        decoder.getMaxPacketSize(), decoder.getSampleRate(), decoder.getFramesPerPacket());
    if (plan.bufferSize == 0 || plan.packetsPerBuffer == 0)
        std::abort();
    if (!decode(decoder))
        std::abort();
    if (decoder.rewind() && (decoder.getNextPacket() != 0 || !decode(decoder)))
        std::abort();
    return 0;
}
