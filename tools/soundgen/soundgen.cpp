// brickguard_soundgen DATA_DIR
// Writes the game's sounds, made from generated tones, into DATA_DIR:
//   pack/sounds/click.wav        8-bit mono PCM, 22050 Hz
//   pack/sounds/shot.wav         16-bit mono PCM, 44100 Hz
//   pack/sounds/coin.ogg         Ogg Vorbis mono, 44100 Hz
//   pack/sounds/build_tower.ogg  Ogg Vorbis stereo, 44100 Hz
//   bundle/menu.m4a              AAC stereo in MP4, 44100 Hz, a 4-second loop
//   bundle/comics.m4a            AAC stereo in MP4, 44100 Hz, the comics' 2-second loop
//   pack/sounds/units/*.wav      16-bit mono PCM, 22050 Hz: engine and step
//                                loops, blasts, hits, a lost life, a bonus,
//                                the bonus star's flight
//   pack/sounds/towers/*.wav     16-bit mono PCM, 22050 Hz: the guns' shots,
//                                a tower's fall, its repair and its upgrade call
//   pack/sounds/waves/*.wav      16-bit mono PCM, 22050 Hz: wave announcements
//   pack/sounds/tribune.wav      16-bit mono PCM, 22050 Hz: a cheering crowd
//   pack/sounds/seasonal/*.wav   16-bit mono PCM, 22050 Hz: the seasonal figure's wind, cackle and moan;
//                                Santa's bells, a gift's drop and burst
//   pack/sounds/mission_completed.wav, game_over.wav  16-bit mono PCM, 22050 Hz:
//                                the won and the lost mission's calls
// The same run always writes the same bytes. Build and run it by hand:
//   cmake -S tools/soundgen -B /tmp/soundgen && cmake --build /tmp/soundgen
//   /tmp/soundgen/brickguard_soundgen data

#include <vorbis/vorbisenc.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Synthesises sounds in memory and encodes each one into a file below the given folder. A
// generator starts from silence(), mixes in decaying notes with addNote() or fills the samples
// with seeded noise, and returns a Sound; writeWav(), writeOgg() or writeM4a() then turns it into
// a file. main() pairs generators with paths and stops at the first failure. Fixed seeds, a fixed
// Ogg serial number and the bit-exact flags of the AAC path keep the output repeatable.
constexpr double kPi = 3.14159265358979323846;

// Interleaved float samples in -1..1.
struct Sound {
    int rate = 44100;
    int channels = 1;
    std::vector<float> samples;
    // A frame is one sample for each channel: four seconds of stereo at 44100 Hz are 352800
    // samples but 176400 frames. The channel count must not be zero.
    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

bool writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Appends the low 16 bits with the low byte first, as WAV requires on any host: 0x1234 becomes 34
// 12.
void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, so 44100 (0x0000AC44) becomes 44 AC 00 00.
void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Pass 8 or 16 for bits: any value but 8 produces 16-bit samples, while the header repeats the
// number as given.
bool writeWav(const fs::path& path, const Sound& sound, int bits)
{
    std::string data;
    for (float s : sound.samples) {
        // Overlapping notes are simply summed and may pass 1.0; without the clamp the integer
        // conversion below would wrap around into loud noise.
        const float c = std::fmax(-1.0f, std::fmin(1.0f, s));
        if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128, so -1, 0 and 1 become 1, 128 and
            // 255.
            data += static_cast<char>(static_cast<uint8_t>(std::lround(c * 127.0f) + 128));
        } else {
            // 16-bit samples are signed; the cast to uint16_t keeps the two's complement bits, so
            // -1.0 becomes -32767, stored as 0x8001.
            put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
        }
    }
    // Bytes in one frame, 2 for 16-bit mono. The byte rate below is this times the sample rate.
    const uint32_t block = static_cast<uint32_t>(sound.channels * bits / 8);
    std::string file = "RIFF";
    // The RIFF size leaves out its own 8-byte head: 4 bytes of "WAVE", 24 of the format chunk and
    // 8 of the data chunk's head make 36. Half a second of 16-bit mono at 22050 Hz has 22050 data
    // bytes and gives 22086.
    put32(file, static_cast<uint32_t>(36 + data.size()));
    file += "WAVEfmt ";
    // The format chunk's body is 16 bytes long, and the 1 after it marks plain PCM.
    put32(file, 16);
    put16(file, 1);
    put16(file, static_cast<uint32_t>(sound.channels));
    put32(file, static_cast<uint32_t>(sound.rate));
    put32(file, static_cast<uint32_t>(sound.rate) * block);
    put16(file, block);
    put16(file, static_cast<uint32_t>(bits));
    file += "data";
    put32(file, static_cast<uint32_t>(data.size()));
    file += data;
    return writeBytes(path, file);
}

// Encodes with variable bitrate into memory and hands the finished stream to writeBytes(). Samples
// pass from the analysis buffer through blocks and packets into Ogg pages.
bool writeOgg(const fs::path& path, const Sound& sound, float quality)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, sound.channels, sound.rate, quality) != 0)
        return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // Each page carries the serial, so a random one would change the file on every run.
    ogg_stream_init(&stream, 0x42475344);   // a fixed serial number

    std::string out;
    // pageout gives a page only once enough data has gathered, while flush also forces out a
    // partly filled one.
    auto flushPages = [&](bool force) {
        ogg_page page;
        while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
        }
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Vorbis audio has to begin on a fresh page after the three headers, hence the forced flush.
    flushPages(true);

    const size_t frames = sound.frames();
    const size_t step = 1024;
    // Runs each block the encoder has ready through analysis and bitrate management. One block
    // need not give exactly one packet, so the inner loop takes whatever is waiting.
    auto encode = [&]() {
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                flushPages(false);
            }
        }
    };
    for (size_t start = 0; start < frames; start += step) {
        // The last step is shorter when the frame count is not a multiple of 1024.
        const size_t n = std::min(step, frames - start);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        // Vorbis wants a separate array for each channel, so the interleaved samples are split:
        // frame 10 of the right channel is sample 21.
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < sound.channels; ++c)
                buffer[c][i] = sound.samples[(start + i) * static_cast<size_t>(sound.channels) + static_cast<size_t>(c)];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        encode();
    }
    vorbis_analysis_wrote(&dsp, 0);   // the end of the stream
    // The encoder holds samples back for overlapping blocks; this pass fetches them after the end
    // mark, or the tail of the sound would be lost.
    encode();
    flushPages(true);
    // Cleared in reverse order of setup, with the info last because the analysis state still
    // refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return writeBytes(path, out);
}

// Encodes to AAC with FFmpeg and lets the muxer write the file itself, since the MP4 muxer seeks
// back in its output to fill in sizes.
bool writeM4a(const fs::path& path, const Sound& sound)
{
    // avio_open() does not create folders.
    fs::create_directories(path.parent_path());
    AVFormatContext* format = nullptr;
    // "ipod" is FFmpeg's name for its M4A flavour of the MP4 muxer.
    if (avformat_alloc_output_context2(&format, nullptr, "ipod", path.c_str()) < 0)
        return false;
    // Keeps volatile data such as library version strings out of the container; the codec flag
    // below does the same for the AAC stream.
    format->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    if (!encoder || !stream || !codec)
        return false;
    // Planar float, one array per channel, is the format FFmpeg's own AAC encoder takes.
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = sound.rate;
    av_channel_layout_default(&codec->ch_layout, sound.channels);
    codec->bit_rate = 64000;
    codec->flags |= AV_CODEC_FLAG_BITEXACT;
    // One tick is one frame of sound, so a frame's timestamp is simply its start index.
    codec->time_base = AVRational {1, sound.rate};
    // MP4 keeps the codec setup in its header rather than in the stream, and the encoder must know
    // this before it is opened.
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return false;
    stream->time_base = codec->time_base;
    if (avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (avformat_write_header(format, nullptr) < 0)
        return false;

    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    // Takes packets until the encoder needs more input or has finished. The muxer takes over each
    // packet's data, so the same AVPacket can be filled again.
    auto drain = [&]() {
        while (avcodec_receive_packet(codec, packet) >= 0) {
            // Writing the header may have replaced the stream's time base, so timestamps are
            // converted instead of being passed through.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(format, packet);
        }
    };
    const size_t frames = sound.frames();
    // Known only after avcodec_open2(). With 1024 frames to a step, a four-second loop takes 172
    // full steps and a last one of 272 frames.
    const size_t step = static_cast<size_t>(codec->frame_size);
    for (size_t start = 0; start < frames; start += step) {
        const size_t n = std::min(step, frames - start);
        // These fields size the buffer that av_frame_get_buffer() allocates. av_frame_unref()
        // resets them at the end of each step, so they are set anew every time.
        frame->nb_samples = static_cast<int>(n);
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        if (av_frame_get_buffer(frame, 0) < 0)
            return false;
        for (int c = 0; c < sound.channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->data[c]);
            for (size_t i = 0; i < n; ++i)
                plane[i] = sound.samples[(start + i) * static_cast<size_t>(sound.channels) + static_cast<size_t>(c)];
        }
        frame->pts = static_cast<int64_t>(start);
        if (avcodec_send_frame(codec, frame) < 0)
            return false;
        av_frame_unref(frame);
        drain();
    }
    // A null frame tells the encoder that no input follows, and the drain after it collects the
    // packets still held back.
    avcodec_send_frame(codec, nullptr);
    drain();
    // The trailer writes the MP4 index, so it comes after the last packet and before the file is
    // closed.
    av_write_trailer(format);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avio_closep(&format->pb);
    avformat_free_context(format);
    return true;
}

// A note with a short attack and an exponential decay.
void addNote(Sound& sound, double startSeconds, double lengthSeconds, double frequency, double amplitude,
             double pan = 0.5, double decay = 4.0)
{
    // The note is added to what the buffer already holds, so calls mix. Whatever reaches past the
    // end of the sound is cut off without its release.
    const size_t first = static_cast<size_t>(startSeconds * sound.rate);
    const size_t count = static_cast<size_t>(lengthSeconds * sound.rate);
    for (size_t i = 0; i < count && first + i < sound.frames(); ++i) {
        const double t = static_cast<double>(i) / sound.rate;
        // The level rises over the first 5 ms and falls to zero over the last 20 ms, because a
        // sudden step at either end would be heard as a click. At 2.5 ms the attack is 0.5.
        const double attack = std::min(1.0, t / 0.005);
        const double release = std::min(1.0, (lengthSeconds - t) / 0.02);
        // decay is a rate per second: at 4 the level falls to about 37% after a quarter of a
        // second, at 60 after a sixtieth.
        const double envelope = attack * release * std::exp(-decay * t);
        // The second sine is an overtone one octave up, so a peak can rise somewhat above
        // amplitude.
        const double value = amplitude * envelope *
                             (std::sin(2 * kPi * frequency * t) + 0.3 * std::sin(4 * kPi * frequency * t));
        const size_t at = (first + i) * static_cast<size_t>(sound.channels);
        if (sound.channels == 1) {
            sound.samples[at] += static_cast<float>(value);
        } else {
            // Pan 0 is fully left, 1 fully right, and 0.5 gives each side half the value. Mono
            // sounds ignore it.
            sound.samples[at] += static_cast<float>(value * (1.0 - pan));
            sound.samples[at + 1] += static_cast<float>(value * pan);
        }
    }
}

Sound silence(int rate, int channels, double seconds)
{
    Sound sound;
    sound.rate = rate;
    sound.channels = channels;
    // The length is cut to whole frames before it is multiplied by the channels, so a stereo
    // buffer never ends in half a frame.
    sound.samples.assign(static_cast<size_t>(seconds * rate) * static_cast<size_t>(channels), 0.0f);
    return sound;
}

Sound click()
{
    Sound s = silence(22050, 1, 0.06);
    addNote(s, 0, 0.06, 1800, 0.6, 0.5, 60);
    return s;
}

Sound shot()
{
    Sound s = silence(44100, 1, 0.15);
    uint32_t noise = 12345;
    for (size_t i = 0; i < s.frames(); ++i) {
        // Unsigned overflow wraps by definition, so a seed gives the same noise on every platform.
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / s.rate;
        // Uses the upper 24 bits, as the low bits of such a generator repeat quickly. They map to
        // -1 up to just under 1, with 0x800000 giving 0.
        const double white = (static_cast<double>(noise >> 8) / (1 << 24)) * 2.0 - 1.0;
        s.samples[i] = static_cast<float>(0.7 * std::exp(-25.0 * t) * white);
    }
    // The noise loop assigns its samples while addNote() adds to them, so the thump has to come
    // second.
    addNote(s, 0, 0.15, 110, 0.4, 0.5, 20);
    return s;
}

Sound coin()
{
    Sound s = silence(44100, 1, 0.3);
    // The first note is still fading when the second starts, 0.02 s before its end.
    addNote(s, 0.0, 0.1, 988, 0.45, 0.5, 8);
    addNote(s, 0.08, 0.22, 1319, 0.45, 0.5, 8);
    return s;
}

Sound buildTower()
{
    Sound s = silence(44100, 2, 0.45);
    const double notes[] = {196, 247, 294, 392};
    // Each note starts 0.09 s later, but all end together at 0.45 s: the last starts at 0.27 and
    // lasts 0.18. Pan moves from 0.2 to 0.8, left to right.
    for (int i = 0; i < 4; ++i)
        addNote(s, i * 0.09, 0.45 - i * 0.09, notes[i], 0.3, 0.2 + 0.2 * i, 6);
    return s;
}

// The shop's rank star: three rising bell notes.
Sound shopStars()
{
    Sound s = silence(22050, 1, 0.45);
    const double notes[] = {1047, 1319, 1568};
    for (int i = 0; i < 3; ++i)
        addNote(s, i * 0.07, 0.45 - i * 0.07, notes[i], 0.35, 0.5, 7);
    return s;
}

// The level's bonus star flying to its place: quick notes rising an octave.
Sound starFly()
{
    Sound s = silence(22050, 1, 0.6);
    const double notes[] = {784, 988, 1175, 1568};
    // The last note runs from 0.3 to 0.6 s and so just fits the buffer.
    for (int i = 0; i < 4; ++i)
        addNote(s, i * 0.1, 0.3, notes[i], 0.3, 0.5, 9);
    return s;
}

// A shop button unlocking: a soft swell up a fifth.
Sound shopUnlock()
{
    Sound s = silence(22050, 1, 0.4);
    addNote(s, 0.0, 0.2, 392, 0.35, 0.5, 10);
    addNote(s, 0.1, 0.3, 587, 0.4, 0.5, 6);
    return s;
}

// Four bars of one second: a chord and an arpeggio over it; every note ends
// inside the loop, so the end joins the start without a click.
Sound menuMusic()
{
    Sound s = silence(44100, 2, 4.0);
    const double chords[4][3] = {{220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {196.0, 246.9, 293.7},
                                 {164.8, 207.7, 246.9}};
    for (int bar = 0; bar < 4; ++bar) {
        // The chord sounds an octave below the table and the arpeggio an octave above it. A length
        // of 0.98 s lets each chord finish before the next bar.
        for (int n = 0; n < 3; ++n)
            addNote(s, bar, 0.98, chords[bar][n] / 2, 0.12, 0.5, 1.5);
        // Four steps over three notes play 0, 1, 2, 0 on alternating sides. The very last note
        // ends at 3.99 s, inside the loop.
        for (int step = 0; step < 4; ++step)
            addNote(s, bar + step * 0.25, 0.24, chords[bar][step % 3] * 2, 0.1, step % 2 ? 0.7 : 0.3, 6);
    }
    return s;
}

// The promo comics: a brisk major arpeggio over a bass, two bars of one
// second, looped like the menu music.
Sound comicsMusic()
{
    Sound s = silence(44100, 2, 2.0);
    const double chords[2][3] = {{261.6, 329.6, 392.0}, {293.7, 370.0, 440.0}};
    for (int bar = 0; bar < 2; ++bar) {
        addNote(s, bar, 0.98, chords[bar][0] / 2, 0.14, 0.5, 2);
        // The last of the eight steps starts at 1.875 s and ends at 1.995 s, just before the
        // loop's end.
        for (int step = 0; step < 8; ++step)
            addNote(s, bar + step * 0.125, 0.12, chords[bar][step % 3] * 2, 0.09, step % 2 ? 0.65 : 0.35, 9);
    }
    return s;
}

// Low noise for blasts and hits; a fixed seed per sound.
Sound noiseBurst(double seconds, double decay, double tone, uint32_t seed)
{
    Sound s = silence(22050, 1, seconds);
    uint32_t noise = seed;
    double low = 0.0;
    for (size_t i = 0; i < s.frames(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / s.rate;
        const double white = (static_cast<double>(noise >> 8) / (1 << 24)) * 2.0 - 1.0;
        // A simple low-pass: each sample moves a quarter of the way to the new noise value, so a
        // steady input of 1 gives 0.25, then 0.4375.
        low += 0.25 * (white - low);
        const double release = std::min(1.0, (seconds - t) / 0.02);
        s.samples[i] = static_cast<float>(0.9 * release * std::exp(-decay * t) * low * 2.0);
    }
    // A tone of 0 leaves pure noise, which hiss() and tribune() build on.
    if (tone > 0)
        addNote(s, 0, seconds, tone, 0.35, 0.5, decay);
    return s;
}

// A one-second engine loop: whole cycles of every partial, so the end joins
// the start.
Sound engineLoop(double base, double rumble)
{
    // The loop closes only if base and rumble are whole numbers: 70 and 6 give 70, 140 and 211
    // cycles and 6 swells in the one second.
    Sound s = silence(22050, 1, 1.0);
    for (size_t i = 0; i < s.frames(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double v = 0.22 * std::sin(2 * kPi * base * t) + 0.12 * std::sin(2 * kPi * base * 2 * t) +
                         0.08 * std::sin(2 * kPi * (base * 3 + 1) * t);
        const double beat = 0.75 + 0.25 * std::sin(2 * kPi * rumble * t);
        s.samples[i] = static_cast<float>(v * beat);
    }
    return s;
}

// Two footsteps in a half-second loop.
Sound steps()
{
    Sound s = silence(22050, 1, 0.5);
    for (int step = 0; step < 2; ++step) {
        // Seeds 777 and 778 make the two steps sound slightly different.
        const Sound thud = noiseBurst(0.08, 40, 90, 777u + static_cast<uint32_t>(step));
        const size_t at = static_cast<size_t>(step) * s.frames() / 2;
        for (size_t i = 0; i < thud.frames() && at + i < s.frames(); ++i)
            s.samples[at + i] += 0.6f * thud.samples[i];
    }
    return s;
}

Sound lostLife()
{
    Sound s = silence(22050, 1, 0.6);
    addNote(s, 0.0, 0.2, 440, 0.4, 0.5, 4);
    addNote(s, 0.18, 0.2, 349, 0.4, 0.5, 4);
    addNote(s, 0.36, 0.24, 262, 0.4, 0.5, 4);
    return s;
}

Sound bonus()
{
    Sound s = silence(22050, 1, 0.5);
    const double notes[] = {784, 988, 1175, 1568};
    for (int i = 0; i < 4; ++i)
        addNote(s, i * 0.07, 0.5 - i * 0.07, notes[i], 0.25, 0.5, 7);
    return s;
}

Sound starFall()
{
    Sound s = silence(22050, 1, 0.4);
    // Pitch falls from 2093 to 1193 Hz, and the last note ends at 0.37 s.
    for (int i = 0; i < 6; ++i)
        addNote(s, i * 0.05, 0.12, 2093 - i * 180, 0.2, 0.5, 14);
    return s;
}

// A short tick of the won dialog's counts.
Sound countTick()
{
    Sound s = silence(22050, 1, 0.25);
    addNote(s, 0.0, 0.12, 1319, 0.3, 0.5, 10);
    addNote(s, 0.06, 0.12, 1760, 0.25, 0.5, 10);
    return s;
}

// The won dialog's closing chord once the counts are done.
Sound finalChord()
{
    Sound s = silence(22050, 1, 1.2);
    const double notes[] = {523, 659, 784, 1047};
    // All four notes end at 1.0 s, which leaves 0.2 s of silence at the end.
    for (int i = 0; i < 4; ++i)
        addNote(s, i * 0.08, 1.0 - i * 0.08, notes[i], 0.22, 0.5, 3);
    return s;
}

// A rising two-note call: the tower may be upgraded.
Sound readyToUpgrade()
{
    Sound s = silence(22050, 1, 0.4);
    addNote(s, 0.0, 0.18, 659, 0.35, 0.5, 6);
    addNote(s, 0.12, 0.28, 988, 0.35, 0.5, 6);
    return s;
}

// A sweep upwards with a shimmer: the tower repairs itself.
Sound repair()
{
    Sound s = silence(22050, 1, 0.5);
    for (int i = 0; i < 8; ++i)
        addNote(s, i * 0.05, 0.12, 520 + i * 90, 0.2, 0.5, 12);
    return s;
}

// The hiss of a flamethrower: long noise with a slow fall.
Sound hiss()
{
    Sound s = noiseBurst(0.3, 5, 0, 31337u);
    // Favours the high frequencies. It works in place, so the previous sample is already filtered
    // and each result feeds the next: the loop has to run forwards. The first sample stays as it
    // is.
    for (size_t i = 1; i < s.frames(); ++i)
        s.samples[i] = 0.5f * (s.samples[i] - 0.6f * s.samples[i - 1]);
    return s;
}

// A fanfare of rising notes, for wave announcements.
Sound fanfare(const double* notes, int count, double step, double level)
{
    // notes must hold at least count values. Each note rings 0.25 s into the next, and the extra
    // 0.3 s holds the last one: four steps of 0.16 s give 0.94 s, with the sound over at 0.89.
    Sound s = silence(22050, 1, step * count + 0.3);
    for (int i = 0; i < count; ++i)
        addNote(s, i * step, step + 0.25, notes[i], level, 0.5, 5);
    return s;
}

// A crowd: filtered noise that swells and fades.
Sound tribune()
{
    Sound s = noiseBurst(2.0, 0.6, 0, 2024u);
    for (size_t i = 0; i < s.frames(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        // Fades in over 0.4 s, so the factor at 0.2 s is 0.3; the fall comes from the burst's own
        // decay.
        s.samples[i] *= static_cast<float>(std::min(1.0, t / 0.4) * 0.6);
    }
    return s;
}

// A cold wind: low noise that swells and dies away, for the seasonal snow.
Sound wind()
{
    Sound s = silence(22050, 1, 2.4);
    uint32_t noise = 7070u;
    double low = 0.0, lower = 0.0;
    for (size_t i = 0; i < s.frames(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double t = static_cast<double>(i) / s.rate;
        const double white = (static_cast<double>(noise >> 8) / (1 << 24)) * 2.0 - 1.0;
        // Two low-pass stages in a row leave a darker noise than the single one in noiseBurst().
        low += 0.08 * (white - low);
        lower += 0.3 * (low - lower);
        // Half a sine over the whole length starts and ends at zero, and the gusts vary it between
        // 0.4 and 1.
        const double swell = std::sin(kPi * t / 2.4) * (0.7 + 0.3 * std::sin(2 * kPi * 1.3 * t));
        s.samples[i] = static_cast<float>(1.6 * swell * lower);
    }
    return s;
}

// A cackle: short falling "ha"s with a wobble, for the pumpkin figure.
Sound cackle()
{
    Sound s = silence(22050, 1, 1.3);
    for (int i = 0; i < 6; ++i) {
        const double start = 0.05 + i * 0.18;
        const double pitch = 420 - i * 30;
        addNote(s, start, 0.14, pitch, 0.3, 0.5, 10);
        // A quieter voice a fifth higher starts 0.01 s after the main one and ends 0.01 s before
        // it.
        addNote(s, start + 0.01, 0.12, pitch * 1.5, 0.12, 0.5, 14);
    }
    return s;
}

// A wavering moan that falls and fades, for the ghost.
Sound moan()
{
    Sound s = silence(22050, 1, 1.6);
    double phase = 0.0;
    for (size_t i = 0; i < s.frames(); ++i) {
        const double t = static_cast<double>(i) / s.rate;
        const double f = 260 - 70 * t / 1.6 + 12 * std::sin(2 * kPi * 5 * t);
        // The phase is summed step by step because the frequency keeps changing; multiplying it by
        // the time instead would bend the pitch wrongly as t grows.
        phase += 2 * kPi * f / s.rate;
        const double envelope = std::min(1.0, t / 0.3) * std::min(1.0, (1.6 - t) / 0.5);
        s.samples[i] = static_cast<float>(0.35 * envelope * (std::sin(phase) + 0.25 * std::sin(2 * phase)));
    }
    return s;
}

} // namespace

// Returns 2 for wrong usage, 1 when a writer reports failure and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brickguard_soundgen DATA_DIR\n");
        return 2;
    }
    const fs::path data = argv[1];
    // Each later line runs only while ok holds, so after a failure nothing more is generated or
    // written; files already finished stay in place.
    bool ok = writeWav(data / "pack/sounds/click.wav", click(), 8);
    ok = ok && writeWav(data / "pack/sounds/shot.wav", shot(), 16);
    ok = ok && writeOgg(data / "pack/sounds/coin.ogg", coin(), 0.0f);
    ok = ok && writeOgg(data / "pack/sounds/build_tower.ogg", buildTower(), 0.0f);
    ok = ok && writeM4a(data / "bundle/menu.m4a", menuMusic());
    ok = ok && writeM4a(data / "bundle/comics.m4a", comicsMusic());
    const fs::path units = data / "pack/sounds/units";
    // Whole-number arguments keep these loops seamless.
    ok = ok && writeWav(units / "engine_light.wav", engineLoop(70, 6), 16);
    ok = ok && writeWav(units / "engine_heavy.wav", engineLoop(45, 3), 16);
    ok = ok && writeWav(units / "engine_air.wav", engineLoop(120, 11), 16);
    ok = ok && writeWav(units / "steps.wav", steps(), 16);
    ok = ok && writeWav(units / "blast.wav", noiseBurst(0.7, 6, 55, 4242u), 16);
    ok = ok && writeWav(units / "hit.wav", noiseBurst(0.15, 30, 160, 99u), 16);
    ok = ok && writeWav(units / "lost_life.wav", lostLife(), 16);
    ok = ok && writeWav(units / "bonus.wav", bonus(), 16);
    ok = ok && writeWav(units / "star_fall.wav", starFall(), 16);
    ok = ok && writeWav(units / "star_fly.wav", starFly(), 16);
    const fs::path dialogs = data / "pack/sounds/dialogs";
    ok = ok && writeWav(dialogs / "count.wav", countTick(), 16);
    ok = ok && writeWav(dialogs / "final.wav", finalChord(), 16);
    ok = ok && writeWav(data / "pack/sounds/shop/stars.wav", shopStars(), 16);
    ok = ok && writeWav(data / "pack/sounds/shop/unlock.wav", shopUnlock(), 16);
    const fs::path towers = data / "pack/sounds/towers";
    ok = ok && writeWav(towers / "ready.wav", readyToUpgrade(), 16);
    ok = ok && writeWav(towers / "repair.wav", repair(), 16);
    ok = ok && writeWav(towers / "explode.wav", noiseBurst(0.9, 4, 48, 5151u), 16);
    ok = ok && writeWav(towers / "machinegun.wav", noiseBurst(0.06, 60, 400, 808u), 16);
    ok = ok && writeWav(towers / "cannon.wav", noiseBurst(0.35, 12, 80, 1212u), 16);
    ok = ok && writeWav(towers / "flame.wav", hiss(), 16);
    ok = ok && writeWav(towers / "rocket.wav", noiseBurst(0.25, 8, 220, 2323u), 16);
    ok = ok && writeWav(towers / "rocket_hit.wav", noiseBurst(0.5, 7, 60, 3434u), 16);
    const fs::path waves = data / "pack/sounds/waves";
    const double boss[] = {196, 196, 294, 392};
    const double aircraft[] = {880, 659, 880, 659};
    const double track[] = {523, 659, 784, 1047};
    const double megaBoss[] = {131, 165, 196, 131, 98};
    // The count is passed by hand and must match the array, here and for the other fanfares; a
    // larger one would read past its end.
    ok = ok && writeWav(waves / "boss.wav", fanfare(boss, 4, 0.16, 0.35), 16);
    ok = ok && writeWav(waves / "aircraft.wav", fanfare(aircraft, 4, 0.12, 0.25), 16);
    ok = ok && writeWav(waves / "christmas_track.wav", fanfare(track, 4, 0.1, 0.3), 16);
    ok = ok && writeWav(waves / "christmas_mega_boss.wav", fanfare(megaBoss, 5, 0.2, 0.4), 16);
    ok = ok && writeWav(data / "pack/sounds/tribune.wav", tribune(), 16);
    const fs::path seasonal = data / "pack/sounds/seasonal";
    ok = ok && writeWav(seasonal / "wind.wav", wind(), 16);
    ok = ok && writeWav(seasonal / "cackle.wav", cackle(), 16);
    ok = ok && writeWav(seasonal / "moan.wav", moan(), 16);
    const double bells[] = {1319, 1319, 1319, 1319, 1568, 1047, 1175, 1319};
    ok = ok && writeWav(seasonal / "santa.wav", fanfare(bells, 8, 0.12, 0.3), 16);
    ok = ok && writeWav(seasonal / "gift_drop.wav", noiseBurst(0.2, 20, 120, 6161u), 16);
    ok = ok && writeWav(seasonal / "gift_burst.wav", noiseBurst(0.45, 9, 90, 7272u), 16);
    const double won[] = {523, 659, 784, 1047, 784, 1047};
    const double lost[] = {392, 370, 311, 262, 196};
    ok = ok && writeWav(data / "pack/sounds/mission_completed.wav", fanfare(won, 6, 0.14, 0.45), 16);
    ok = ok && writeWav(data / "pack/sounds/game_over.wav", fanfare(lost, 5, 0.22, 0.5), 16);
    if (!ok) {
        std::fprintf(stderr, "brickguard_soundgen: writing failed\n");
        return 1;
    }
    return 0;
}
