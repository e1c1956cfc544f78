#pragma once
// Reads a music track (AAC in an MP4 container, or an ADTS stream) packet by
// packet and decodes it to 16-bit interleaved samples, mono or stereo, at the
// track's own rate.

#include "cString.h"

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace Engine {

// The music buffers of a track: their size in bytes of the coded track and
// how many packets fill one.
struct sMusicBufferPlan {
    uint32_t bufferSize = 0;
    uint32_t packetsPerBuffer = 0;
};

// About half a second of packets, 16 KB to 128 KB.
sMusicBufferPlan planMusicBuffers(uint32_t maxPacketSize, double sampleRate, uint32_t framesPerPacket);

class cMusicDecoder {
public:
    cMusicDecoder() = default;
    ~cMusicDecoder();
    cMusicDecoder(const cMusicDecoder&) = delete;
    cMusicDecoder& operator=(const cMusicDecoder&) = delete;

    // Opens a file of the file system; false (nothing open) when it is not
    // an AAC track that can be decoded.
    bool open(const cString& path);
    void close();
    bool isOpen() const { return m_format != nullptr; }

    int getSampleRate() const { return m_sampleRate; }
    int getChannels() const { return m_channels; }          // of the output: 1 or 2
    uint32_t getMaxPacketSize() const { return m_maxPacketSize; }
    uint32_t getFramesPerPacket() const { return m_framesPerPacket; }
    int64_t getPacketCount() const { return m_packetCount; }   // -1 when the container does not tell
    int64_t getNextPacket() const { return m_nextPacket; }

    // Reads up to count packets from the next one and appends their samples;
    // answers the packets read (0 at the end of the track).
    uint32_t readPackets(uint32_t count, std::vector<int16_t>& out);
    // The next packet becomes the first of the track (the file is opened
    // again; false when that fails, and then nothing is open).
    bool rewind();

private:
    bool openStream(const cString& path);
    void decodeCurrentPacket(std::vector<int16_t>& out);

    cString m_path;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    int m_sampleRate = 0;
    int m_channels = 0;
    uint32_t m_maxPacketSize = 0;
    uint32_t m_framesPerPacket = 0;
    int64_t m_packetCount = -1;
    int64_t m_nextPacket = 0;
};

} // namespace Engine
