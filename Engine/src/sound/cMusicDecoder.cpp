/*
 * Turns an AAC file into 16-bit PCM through FFmpeg: the container is opened and its audio stream
 * chosen, then a decoder and a converter are set up for it. Each read pulls packets from the
 * container, sends them to the decoder and appends the converted frames to the caller's vector.
 * The FFmpeg contexts are released together, and the format context doubles as the sign that a
 * track is open. The buffer planning is plain arithmetic and touches no decoder state.
 */
#include "sound/cMusicDecoder.h"

#include "Platform.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

constexpr uint32_t kMaxBufferSize = 0x20000;
constexpr uint32_t kMinBufferSize = 0x4000;
// An AAC frame holds at most 6144 bits per channel.
constexpr uint32_t kMaxAacBytesPerChannel = 768;
constexpr uint32_t kAacFramesPerPacket = 1024;

} // namespace

// With 1536-byte packets at 44100 Hz and 1024 frames each, floor(21.53) gives 21 packets and 32256
// bytes, within the limits. With 400-byte packets the 8400 bytes are raised to 16384, which hold
// 40 packets, so small packets give more than half a second.
sMusicBufferPlan planMusicBuffers(uint32_t maxPacketSize, double sampleRate, uint32_t framesPerPacket)
{
    // The size divides below, so 0 must become 1.
    maxPacketSize = std::max<uint32_t>(maxPacketSize, 1);
    uint64_t size = 0;
    if (framesPerPacket > 0) {
        const double packets = std::floor(sampleRate / framesPerPacket * 0.5);
        size = static_cast<uint64_t>(maxPacketSize) * static_cast<uint64_t>(std::max(packets, 0.0));
    } else {
        size = std::max<uint64_t>(maxPacketSize, kMaxBufferSize);
    }
    // A size that is just one packet is left above the upper limit, so that the packet still fits.
    if (size > kMaxBufferSize && maxPacketSize < size)
        size = kMaxBufferSize;
    else if (size < kMinBufferSize)
        size = kMinBufferSize;
    sMusicBufferPlan plan;
    plan.bufferSize = static_cast<uint32_t>(size);
    plan.packetsPerBuffer = std::max<uint32_t>(plan.bufferSize / maxPacketSize, 1);
    return plan;
}

cMusicDecoder::~cMusicDecoder()
{
    close();
}

// The FFmpeg free functions accept null and clear the pointer they are given, so this also works
// on a half-opened or already closed decoder.
void cMusicDecoder::close()
{
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    swr_free(&m_resampler);
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    m_stream = -1;
    m_sampleRate = 0;
    m_channels = 0;
    m_maxPacketSize = 0;
    m_framesPerPacket = 0;
    m_packetCount = -1;
    m_nextPacket = 0;
}

bool cMusicDecoder::open(const cString& path)
{
    close();
    if (!openStream(path)) {
        // A failure part way leaves some contexts allocated; this releases them and makes isOpen
        // false again.
        close();
        return false;
    }
    m_path = path;
    return true;
}

bool cMusicDecoder::openStream(const cString& path)
{
    // Plain files only, and only the containers of AAC music.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,aac", 0);
    // The explicit protocol keeps a colon in the path from being read as the end of a protocol
    // name.
    const cString url = "file:" + path;
    const int opened = avformat_open_input(&m_format, url.c_str(), nullptr, &options);
    // Options the demuxer did not take are still in the dictionary, so it is freed whether or not
    // the opening worked.
    av_dict_free(&options);
    if (opened < 0) {
        m_format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0)
        return false;
    const AVCodec* decoder = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (m_stream < 0 || !decoder)
        return false;
    AVStream* stream = m_format->streams[m_stream];
    if (stream->codecpar->codec_id != AV_CODEC_ID_AAC) {
        Platform::log("(WW) Music '%s' is not AAC", path.c_str());
        return false;
    }
    m_codec = avcodec_alloc_context3(decoder);
    if (!m_codec || avcodec_parameters_to_context(m_codec, stream->codecpar) < 0 ||
        avcodec_open2(m_codec, decoder, nullptr) < 0)
        return false;
    if (m_codec->sample_rate <= 0 || m_codec->ch_layout.nb_channels <= 0)
        return false;

    AVChannelLayout in {};
    if (m_codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, m_codec->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &m_codec->ch_layout) < 0)
        return false;
    // Mono stays mono and everything else is mixed to stereo, so a 5.1 track gives 2 channels.
    m_channels = in.nb_channels == 1 ? 1 : 2;
    AVChannelLayout out {};
    av_channel_layout_default(&out, m_channels);
    // Input and output rates are equal: only the sample format and the channel layout change.
    const int made = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, m_codec->sample_rate, &in,
                                         m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    if (made < 0 || swr_init(m_resampler) < 0)
        return false;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_frame)
        return false;

    m_sampleRate = m_codec->sample_rate;
    m_framesPerPacket = stream->codecpar->frame_size > 0 ? static_cast<uint32_t>(stream->codecpar->frame_size)
                                                          : kAacFramesPerPacket;
    // The container's index gives the largest packet; a bare stream has
    // none, and then the limit of the coding holds.
    const int entries = avformat_index_get_entries_count(stream);
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(stream, i);
        if (entry && entry->size > 0)
            m_maxPacketSize = std::max<uint32_t>(m_maxPacketSize, static_cast<uint32_t>(entry->size));
    }
    // The coded channels count here, not the output's: 2 channels give 1536 bytes, 6 give 4608.
    if (m_maxPacketSize == 0)
        m_maxPacketSize = kMaxAacBytesPerChannel * static_cast<uint32_t>(m_codec->ch_layout.nb_channels);
    m_packetCount = entries > 0 ? entries : (stream->nb_frames > 0 ? stream->nb_frames : -1);
    m_nextPacket = 0;
    return true;
}

void cMusicDecoder::decodeCurrentPacket(std::vector<int16_t>& out)
{
    if (avcodec_send_packet(m_codec, m_packet) < 0)
        return;   // a damaged packet is left out
    while (avcodec_receive_frame(m_codec, m_frame) >= 0) {
        // This is an upper bound per channel, so the vector is grown to it first and trimmed to
        // the real count after the conversion.
        const int room = swr_get_out_samples(m_resampler, m_frame->nb_samples);
        if (room > 0) {
            const size_t start = out.size();
            out.resize(start + static_cast<size_t>(room) * static_cast<size_t>(m_channels));
            auto* target = reinterpret_cast<uint8_t*>(out.data() + start);
            const int got = swr_convert(m_resampler, &target, room,
                                        const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
            // A failed conversion counts as 0 and takes the vector back to its earlier length;
            // 1024 stereo samples leave 2048 values.
            out.resize(start + static_cast<size_t>(std::max(got, 0)) * static_cast<size_t>(m_channels));
        }
        av_frame_unref(m_frame);
    }
}

// Packets of other streams are dropped without counting. A damaged packet does count although it
// adds no samples, so progress is measured by the result and not by the growth of out.
uint32_t cMusicDecoder::readPackets(uint32_t count, std::vector<int16_t>& out)
{
    if (!m_format)
        return 0;
    uint32_t read = 0;
    while (read < count) {
        if (av_read_frame(m_format, m_packet) < 0)
            break;   // the end of the track (or a read error)
        if (m_packet->stream_index == m_stream) {
            decodeCurrentPacket(out);
            ++read;
        }
        av_packet_unref(m_packet);
    }
    m_nextPacket += read;
    return read;
}

bool cMusicDecoder::rewind()
{
    // Opened again rather than sought: a seek to the start does not restore
    // the skipped priming samples of the first packet, and the loop would
    // not join the way the track began.
    if (!m_format)
        return false;
    // The copy is needed because open takes a reference and assigns m_path itself.
    const cString path = m_path;
    return open(path);
}

} // namespace Engine
