#pragma once
// What the sound tests share: WAV files built field by field, Ogg pages
// rewritten with their checksums, the committed sounds of data/, and a
// bundle with one data pack, a file manager and a resource manager.

#include "Engine/file/PackWriter.h"

#include "file/cFileManager.h"
#include "resource/cResourceManager.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace soundtest {

inline void put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One RIFF chunk; a chunk of odd size is followed by its pad byte.
inline std::string chunk(const std::string& id, const std::string& payload)
{
    std::string out = id;
    put32(out, static_cast<uint32_t>(payload.size()));
    out += payload;
    if (payload.size() % 2)
        out += '\0';
    return out;
}

struct WavSpec {
    uint32_t format = 1;
    uint32_t channels = 1;
    uint32_t rate = 22050;
    uint32_t bits = 16;
    std::string formatExtra;               // bytes after the 16 of the format
    std::vector<std::string> chunksBefore; // whole chunks between "fmt " and "data"
    std::string samples;
    int64_t declaredSize = -1;             // the data chunk's size field, when not the real one
};

inline std::string makeWav(const WavSpec& spec)
{
    std::string format;
    put16(format, spec.format);
    put16(format, spec.channels);
    put32(format, spec.rate);
    put32(format, spec.rate * spec.channels * spec.bits / 8);
    put16(format, spec.channels * spec.bits / 8);
    put16(format, spec.bits);
    format += spec.formatExtra;
    std::string body = "WAVE" + chunk("fmt ", format);
    for (const std::string& c : spec.chunksBefore)
        body += c;
    body += "data";
    put32(body, spec.declaredSize >= 0 ? static_cast<uint32_t>(spec.declaredSize)
                                       : static_cast<uint32_t>(spec.samples.size()));
    body += spec.samples;
    std::string file = "RIFF";
    put32(file, static_cast<uint32_t>(body.size()));
    return file + body;
}

// 16-bit little-endian samples.
inline std::string pcm16(const std::vector<int16_t>& samples)
{
    std::string out;
    for (int16_t s : samples)
        put16(out, static_cast<uint16_t>(s));
    return out;
}

inline std::string pcmRamp(size_t bytes)
{
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>(i * 7 + 3);
    return out;
}

// ---- Ogg pages ----------------------------------------------------------------------

inline uint32_t oggCrc(const std::string& page)
{
    uint32_t crc = 0;
    for (unsigned char byte : page) {
        crc ^= static_cast<uint32_t>(byte) << 24;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// Calls edit on every page (its bytes, the page index, whether it is the
// last) and puts the page back with a fresh checksum.
inline std::string rewriteOggPages(const std::string& ogg,
                                   const std::function<void(std::string& page, size_t index, bool last)>& edit)
{
    std::vector<std::string> pages;
    size_t at = 0;
    while (at + 27 <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<unsigned char>(ogg[at + 26]);
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(ogg[at + 27 + i]);
        const size_t length = 27 + segments + body;
        pages.push_back(ogg.substr(at, length));
        at += length;
    }
    std::string out;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string& page = pages[i];
        edit(page, i, i + 1 == pages.size());
        page.replace(22, 4, 4, '\0');
        const uint32_t crc = oggCrc(page);
        for (int b = 0; b < 4; ++b)
            page[22 + static_cast<size_t>(b)] = static_cast<char>((crc >> (8 * b)) & 0xFF);
        out += page;
    }
    return out;
}

inline uint64_t pageGranule(const std::string& page)
{
    uint64_t value = 0;
    for (int b = 7; b >= 0; --b)
        value = (value << 8) | static_cast<unsigned char>(page[6 + static_cast<size_t>(b)]);
    return value;
}

inline void setPageGranule(std::string& page, uint64_t value)
{
    for (int b = 0; b < 8; ++b)
        page[6 + static_cast<size_t>(b)] = static_cast<char>((value >> (8 * b)) & 0xFF);
}

inline void setPageSerial(std::string& page, uint32_t serial)
{
    for (int b = 0; b < 4; ++b)
        page[14 + static_cast<size_t>(b)] = static_cast<char>((serial >> (8 * b)) & 0xFF);
}

// ---- committed content ----------------------------------------------------------------

inline std::string dataFile(const std::string& relative)
{
    const std::string bytes = readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/" + relative);
    EXPECT_FALSE(bytes.empty()) << "missing data/" << relative;
    return bytes;
}

// Frames of the committed sounds (the generator's lengths).
constexpr size_t kCoinFrames = 13230;         // 0.3 s at 44100 Hz, mono
constexpr size_t kBuildTowerFrames = 19845;   // 0.45 s at 44100 Hz, stereo

// ---- a bundle with a data pack --------------------------------------------------------

class PackedFiles {
public:
    PackedFiles() { m_entries.push_back({"sys/constants.xml", "<constants><game app_directory=\"brickguard\"/></constants>"}); }
    ~PackedFiles() { stop(); }

    void add(const std::string& name, const std::string& content) { m_entries.push_back({name, content}); }
    // Writes the pack, then builds the file manager and the resource manager.
    void start()
    {
        ASSERT_TRUE(packtest::writePack(m_folders.bundle() + "/data.pack", m_entries));
        m_files = std::make_unique<Engine::cFileManager>("", "pack");
        m_resources = std::make_unique<Engine::cResourceManager>();
    }
    void stop()
    {
        m_resources.reset();
        m_files.reset();
    }

    const TempFolders& folders() const { return m_folders; }
    Engine::cResourceManager* resources() const { return m_resources.get(); }

private:
    TempFolders m_folders;
    std::vector<packtest::Entry> m_entries;
    std::unique_ptr<Engine::cFileManager> m_files;
    std::unique_ptr<Engine::cResourceManager> m_resources;
};

} // namespace soundtest
