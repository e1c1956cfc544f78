/*
 * Decodes a complete WAV or Ogg Vorbis sound from a memory file into interleaved PCM. Both
 * decoders empty the wave, check layout and size before they store samples, and leave through a
 * fail helper that empties it again, so a caller never sees half a sound. The WAV side walks the
 * chunks itself, while the Ogg side lets libvorbisfile pull bytes through four callbacks over the
 * same memory file. Neither puts the file's position back afterwards.
 */
#include "sound/PcmWave.h"

#include "Platform.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Engine {

// ---- WAV ------------------------------------------------------------------------------

namespace {

// Built byte by byte, so the result depends neither on the host's byte order nor on the pointer's
// alignment.
uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

struct sChunk {
    // Four characters without a terminating zero, hence the memcmp in isId.
    char id[4];
    uint32_t size = 0;
};

bool readChunk(cMemoryFile& file, sChunk& chunk)
{
    uint8_t header[8];
    if (file.read(header, sizeof header) != sizeof header)
        return false;
    std::memcpy(chunk.id, header, 4);
    chunk.size = le32(header + 4);
    return true;
}

bool isId(const sChunk& chunk, const char* id)
{
    return std::memcmp(chunk.id, id, 4) == 0;
}

// Skips a chunk's data and its pad byte (chunks of odd size are padded).
bool skipChunk(cMemoryFile& file, const sChunk& chunk)
{
    // Computed in 64 bits, so the largest 32-bit size plus its pad byte does not wrap to 0. A
    // chunk of 5 bytes skips 6.
    const int64_t padded = static_cast<int64_t>(chunk.size) + (chunk.size & 1u);
    return padded <= file.getRemaining() && file.seek(padded, 1) == 0;
}

bool failWav(PcmWave& wave)
{
    wave.clear();
    return false;
}

} // namespace

bool constructFromWav(cMemoryFile& file, PcmWave& wave)
{
    wave.clear();
    uint8_t riff[12];
    if (file.read(riff, sizeof riff) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return failWav(wave);

    sChunk chunk;
    // The format chunk must come first. It needs 16 bytes because the fields below reach up to
    // offset 15, and must stay under 1024 to fit the buffer; bytes beyond the 16 are read but
    // ignored.
    if (!readChunk(file, chunk) || !isId(chunk, "fmt ") || chunk.size < 16 || chunk.size >= 1024)
        return failWav(wave);
    uint8_t format[1024];
    if (file.read(format, chunk.size) != chunk.size)
        return failWav(wave);
    if ((chunk.size & 1u) && file.seek(1, 1) != 0)
        return failWav(wave);
    const uint16_t audioFormat = le16(format);
    const uint16_t channels = le16(format + 2);
    const uint32_t sampleRate = le32(format + 4);
    const uint16_t bits = le16(format + 14);
    // Format 1 is plain PCM. The upper limit on the rate is there because the wave stores it as an
    // int.
    if (audioFormat != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || sampleRate == 0 ||
        sampleRate > 0x7FFFFFFFu) {
        Platform::log("(WW) SOUND: unsupported WAV format %u, %u channels, %u bits, %u Hz", audioFormat, channels, bits,
                      sampleRate);
        return failWav(wave);
    }

    if (!readChunk(file, chunk))
        return failWav(wave);
    // One LIST chunk may stand between format and data; a second one, or a chunk of another kind,
    // makes the sound refused.
    if (isId(chunk, "LIST")) {
        if (!skipChunk(file, chunk) || !readChunk(file, chunk))
            return failWav(wave);
    }
    if (!isId(chunk, "data"))
        return failWav(wave);
    if (chunk.size > file.getRemaining()) {
        Platform::log("(WW) SOUND: WAV data chunk of %u bytes, only %u in the file", chunk.size, file.getRemaining());
        return failWav(wave);
    }
    // A 16-bit stereo frame takes 2 * 2 = 4 bytes, so a data chunk of 1003 bytes is cut to 1000. A
    // chunk shorter than one frame ends as 0 and is refused.
    const uint32_t frameBytes = channels * (bits / 8u);
    const uint32_t size = chunk.size - chunk.size % frameBytes;
    if (size == 0 || size > kMaxPcmBytes)
        return failWav(wave);
    wave.data.resize(size);
    if (file.read(wave.data.data(), size) != size)
        return failWav(wave);
    wave.bits = bits;
    wave.sampleRate = static_cast<int>(sampleRate);
    wave.channels = channels;
    return true;
}

// ---- Ogg Vorbis ---------------------------------------------------------------------

namespace {

// Works like fread and answers in items, not bytes. Dividing the remaining bytes avoids an
// overflow in size * count: with 30 bytes left, 10 items of 4 become 7, and 28 bytes are read.
size_t oggRead(void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0 || count == 0)
        return 0;
    auto* file = static_cast<cMemoryFile*>(source);
    if (count > file->getRemaining() / size)
        count = file->getRemaining() / size;
    return file->read(buffer, size * count) / size;
}

// A target outside the file gives -1, which the library takes as a failed seek, although the
// position has moved to the nearest end.
int oggSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* file = static_cast<cMemoryFile*>(source);
    switch (whence) {
    case SEEK_SET: return static_cast<int>(file->seek(offset, 0));
    case SEEK_CUR: return static_cast<int>(file->seek(offset, 1));
    // The memory file counts back from the end; the C library forward.
    case SEEK_END: return static_cast<int>(file->seek(-offset, 2));
    default: return -1;
    }
}

long oggTell(void* source)
{
    return static_cast<long>(static_cast<cMemoryFile*>(source)->getPosition());
}

// The memory file belongs to the caller, so ov_clear must not close it.
int oggClose(void* source)
{
    (void)source;
    return 0;
}

// Clears the decoder on every way out of constructFromOgg. The flag is set only after a successful
// open, since ov_clear must not follow a failed one.
struct sVorbisFile {
    OggVorbis_File file {};
    bool open = false;
    ~sVorbisFile()
    {
        if (open)
            ov_clear(&file);
    }
};

bool failOgg(PcmWave& wave, const char* why)
{
    // A null reason logs nothing; it is used when the data does not open as Ogg Vorbis at all.
    if (why)
        Platform::log("(WW) SOUND: Ogg Vorbis %s", why);
    wave.clear();
    return false;
}

} // namespace

bool constructFromOgg(cMemoryFile& file, PcmWave& wave)
{
    wave.clear();
    const ov_callbacks callbacks {oggRead, oggSeek, oggClose, oggTell};
    sVorbisFile vorbis;
    if (ov_open_callbacks(&file, &vorbis.file, nullptr, 0, callbacks) < 0)
        return failOgg(wave, nullptr);
    vorbis.open = true;

    const vorbis_info* info = ov_info(&vorbis.file, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 || info->rate > 0x7FFFFFFF)
        return failOgg(wave, "stream of an unsupported layout");
    // Every link of a chained stream must keep the layout of the first.
    const long links = ov_streams(&vorbis.file);
    for (long i = 1; i < links; ++i) {
        const vorbis_info* link = ov_info(&vorbis.file, static_cast<int>(i));
        if (!link || link->channels != info->channels || link->rate != info->rate)
            return failOgg(wave, "chain with changing layouts");
    }
    // The total counts frames over all links. Comparing it with a quotient avoids an overflow: in
    // stereo the limit is 67108864 / 4 = 16777216 frames.
    const ogg_int64_t total = ov_pcm_total(&vorbis.file, -1);
    const size_t frameBytes = static_cast<size_t>(info->channels) * 2;
    if (total <= 0 || static_cast<uint64_t>(total) > kMaxPcmBytes / frameBytes)
        return failOgg(wave, "stream of no or too many samples");
    const size_t expected = static_cast<size_t>(total) * frameBytes;

    if (ov_pcm_seek(&vorbis.file, 0) != 0)
        return failOgg(wave, "stream that cannot be rewound");
    // The buffer grows with what is decoded: the declared length may lie.
    wave.data.reserve(std::min<size_t>(expected, 1u << 20));
    char chunk[4096];
    int section = 0;
    while (wave.data.size() < expected) {
        // Never asks for more than is still expected, so the size limit checked above also holds
        // for the decoded data.
        const size_t want = std::min(expected - wave.data.size(), sizeof chunk);
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. A call may return
        // fewer bytes than wanted; 0 is the end, and an early end keeps what was decoded, while a
        // negative answer, even for a gap in the data, refuses the whole sound.
        const long got = ov_read(&vorbis.file, chunk, static_cast<int>(want), 0, 2, 1, &section);
        if (got == 0)
            break;
        if (got < 0)
            return failOgg(wave, "read failed");
        wave.data.insert(wave.data.end(), chunk, chunk + got);
    }
    // Whole frames only.
    wave.data.resize(wave.data.size() - wave.data.size() % frameBytes);
    if (wave.data.empty())
        return failOgg(wave, "stream without samples");
    wave.data.shrink_to_fit();
    wave.bits = 16;
    wave.channels = info->channels;
    wave.sampleRate = static_cast<int>(info->rate);
    return true;
}

} // namespace Engine
