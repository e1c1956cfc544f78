/*
 * Decodes an image held in a byte source into RGBA pixels. ReadImage reads the source whole, asks
 * LooksLikeTga about its first bytes and then passes them either to DecodeTga or to the engine's
 * decoder, never to both. DecodeTga walks the bytes with a TgaSource, which refuses to step past
 * the end, turns each pixel into RGBA and puts rows and columns in order last. Both zero the size
 * first and fill it in only on success. CMemoryFile is a growable byte source that keeps its
 * position between 0 and its size.
 */
#include "CBitmapIO.h"

#include "SparkParticles/CSparkException.h"
#include "resource/TextureImage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace SparkParticles {
namespace CBitmapIO {

// ---- memory file ---------------------------------------------------------------

CMemoryFile::CMemoryFile(const void* data, int32_t size)
    : m_nSize(size > 0 && data ? size : 0)
    , m_nCapacity(m_nSize)
    , m_pData(static_cast<uint8_t*>(const_cast<void*>(data)))
    , m_bOwner(false)
{
}

CMemoryFile::~CMemoryFile()
{
    if (m_bOwner)
        std::free(m_pData);
}

int32_t CMemoryFile::Read(void* buffer, int32_t n)
{
    if (n <= 0 || !buffer)
        return 0;
    // The position never exceeds the size, so the difference is not negative; at the end it is 0
    // and nothing is copied.
    const int32_t count = std::min(n, m_nSize - m_nPosition);
    if (count <= 0)
        return 0;
    std::memcpy(buffer, m_pData + m_nPosition, static_cast<size_t>(count));
    m_nPosition += count;
    return count;
}

int32_t CMemoryFile::Write(const void* buffer, int32_t n)
{
    if (n <= 0 || !buffer)
        return 0;
    // Summed in 64 bits, since position plus n can pass the 32-bit range.
    const int64_t end = static_cast<int64_t>(m_nPosition) + n;
    if (end > INT32_MAX)
        return 0;
    // Borrowed memory is replaced even if the data would fit, so the caller's bytes are never
    // written.
    if (!m_bOwner || end > m_nCapacity) {
        int64_t capacity = m_bOwner ? m_nCapacity : 0;
        if (capacity < 128)
            capacity = 128;
        // The size counts as well as the end: writing 4 bytes at the start of 1000 borrowed ones
        // needs 1024, not 128, to keep the rest.
        while (capacity < end || capacity < m_nSize)
            capacity *= 2;
        // The cut still leaves room, as end was checked against the same limit.
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        uint8_t* grown;
        if (m_bOwner) {
            grown = static_cast<uint8_t*>(std::realloc(m_pData, static_cast<size_t>(capacity)));
        } else {
            grown = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
            if (grown && m_nSize > 0)
                std::memcpy(grown, m_pData, static_cast<size_t>(m_nSize));
        }
        // A failed realloc leaves the old block valid, and no field has changed yet.
        if (!grown)
            return 0;
        m_pData = grown;
        m_nCapacity = static_cast<int32_t>(capacity);
        m_bOwner = true;
    }
    std::memcpy(m_pData + m_nPosition, buffer, static_cast<size_t>(n));
    m_nPosition = static_cast<int32_t>(end);
    m_nSize = std::max(m_nSize, m_nPosition);
    return n;
}

// An origin other than 0 or 1 leaves the position alone.
int32_t CMemoryFile::Seek(int32_t offset, int32_t origin)
{
    int64_t target = offset;
    if (origin == 1)
        target += m_nPosition;
    else if (origin != 0)
        return m_nPosition;
    m_nPosition = static_cast<int32_t>(std::clamp<int64_t>(target, 0, m_nSize));
    return m_nPosition;
}

// ---- TGA -------------------------------------------------------------------------

namespace {

constexpr size_t kTgaHeader = 18;

uint16_t u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// One pixel of `bytes` bytes (16, 24 or 32 bits) into RGBA.
void convertPixel(const uint8_t* p, uint32_t bytes, uint8_t alpha, uint8_t* out)
{
    switch (bytes) {
    case 2: {
        // Five bits per channel, blue lowest; shifting by 3 makes 31 into 248, so 0x7C00 gives
        // 248, 0, 0. The top bit is ignored.
        const uint16_t v = u16(p);
        out[0] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        out[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        out[2] = static_cast<uint8_t>((v & 0x1F) << 3);
        out[3] = alpha;
        break;
    }
    case 3:
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = alpha;
        break;
    default:
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = p[3];
        break;
    }
}

struct TgaSource {
    const uint8_t* data;
    size_t size;
    size_t pos;

    bool take(size_t n, const uint8_t*& out)
    {
        // Compared this way because pos + n could wrap; pos never exceeds size, so the subtraction
        // cannot.
        if (n > size - pos)
            return false;
        out = data + pos;
        pos += n;
        return true;
    }
};

} // namespace

bool LooksLikeTga(const uint8_t* data, size_t size)
{
    if (!data || size < kTgaHeader)
        return false;
    // In PNG, JNG and MNG files this byte is the top byte of a big-endian width, 0 for ordinary
    // sizes, so they are not taken for TGA.
    const uint8_t depth = data[16];
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    const int16_t width = static_cast<int16_t>(u16(data + 12));
    const int16_t height = static_cast<int16_t>(u16(data + 14));
    return width > 0 && height > 0;
}

bool DecodeTga(const uint8_t* data, size_t size, uint8_t alpha, uint32_t& width, uint32_t& height,
               std::vector<uint8_t>& pixels)
{
    width = height = 0;
    pixels.clear();
    if (!LooksLikeTga(data, size))
        return false;

    const uint8_t idLength = data[0];
    const uint8_t mapType = data[1];
    const uint8_t imageType = data[2];
    const uint16_t mapLength = u16(data + 5);
    const uint8_t mapEntryBits = data[7];
    const uint32_t w = u16(data + 12);
    const uint32_t h = u16(data + 14);
    const uint8_t depth = data[16];
    const uint8_t descriptor = data[17];
    // Bit 3 separates the run-length types 9, 10 and 11 from the plain 1, 2 and 3.
    const bool rle = (imageType & 0x08) != 0;
    const bool grey = imageType == 3 || imageType == 11;
    const uint32_t pixelBytes = depth / 8u;
    if (w > kMaxSide || h > kMaxSide)
        return false;

    TgaSource in{data, size, kTgaHeader};
    const uint8_t* skipped;
    if (!in.take(idLength, skipped))
        return false;

    // The colour map, when the file carries one.
    std::vector<uint8_t> map;  // RGBA entries
    if (mapType != 0) {
        uint32_t entryBytes;
        if (mapEntryBits == 15 || mapEntryBits == 16)
            entryBytes = 2;
        else if (mapEntryBits == 24)
            entryBytes = 3;
        else if (mapEntryBits == 32)
            entryBytes = 4;
        else
            return false;
        // A map the pixels do not use must still be stepped over to reach them.
        const uint8_t* entries;
        if (!in.take(static_cast<size_t>(mapLength) * entryBytes, entries))
            return false;
        if (depth == 8 && !grey) {
            // An index is one byte, so more than 256 entries could not be addressed.
            if (mapLength > 256)
                return false;
            map.resize(static_cast<size_t>(mapLength) * 4);
            for (uint32_t i = 0; i < mapLength; ++i)
                convertPixel(entries + i * entryBytes, entryBytes, alpha, &map[i * 4]);
        }
    }
    const bool mapped = depth == 8 && !grey;
    // Stays 0 when an indexed image has no map, so decodeOne then refuses its first pixel.
    const size_t mapEntries = map.size() / 4;

    const uint64_t count = static_cast<uint64_t>(w) * h;
    const size_t left = size - in.pos;
    // Every pixel costs a byte at least, or a run of 128 pixels two bytes.
    if (!rle ? count * pixelBytes > left : count > static_cast<uint64_t>(left) * 64 + 128)
        return false;

    // Allocated only after the size check: with 1000 bytes left, a run-length image may claim at
    // most 1000 * 64 + 128 = 64128 pixels.
    std::vector<uint8_t> rgba(static_cast<size_t>(count) * 4);
    auto decodeOne = [&](const uint8_t* p, uint8_t* out) -> bool {
        if (mapped) {
            if (p[0] >= mapEntries)
                return false;
            std::memcpy(out, &map[p[0] * 4u], 4);
        } else if (depth == 8) {
            out[0] = out[1] = out[2] = p[0];
            // Alpha 0 makes the grey level the alpha as well, and 255 makes every pixel opaque.
            out[3] = static_cast<uint8_t>(p[0] | alpha);
        } else {
            convertPixel(p, pixelBytes, alpha, out);
        }
        return true;
    };

    // Pixels in file order.
    if (!rle) {
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* p;
            if (!in.take(pixelBytes, p) || !decodeOne(p, &rgba[i * 4]))
                return false;
        }
    } else {
        uint64_t i = 0;
        while (i < count) {
            const uint8_t* head;
            if (!in.take(1, head))
                return false;
            // 0x83 repeats the next pixel 4 times; 0x03 is followed by 4 separate pixels.
            const uint32_t run = (head[0] & 0x7Fu) + 1u;
            // Keeps both branches below from writing past the end of rgba.
            if (run > count - i)
                return false;
            if (head[0] & 0x80) {
                const uint8_t* p;
                uint8_t value[4];
                if (!in.take(pixelBytes, p) || !decodeOne(p, value))
                    return false;
                for (uint32_t k = 0; k < run; ++k, ++i)
                    std::memcpy(&rgba[i * 4], value, 4);
            } else {
                for (uint32_t k = 0; k < run; ++k, ++i) {
                    const uint8_t* p;
                    if (!in.take(pixelBytes, p) || !decodeOne(p, &rgba[i * 4]))
                        return false;
                }
            }
        }
    }

    // Top row first, left to right.
    const bool rightToLeft = (descriptor & 0x10) != 0;
    const bool topToBottom = (descriptor & 0x20) != 0;
    if (!rightToLeft && topToBottom) {
        pixels.swap(rgba);
    } else {
        pixels.resize(rgba.size());
        for (uint32_t y = 0; y < h; ++y) {
            // In a bottom-up image of height 4, output row 0 comes from stored row 3.
            const uint32_t sy = topToBottom ? y : h - 1 - y;
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t sx = rightToLeft ? w - 1 - x : x;
                std::memcpy(&pixels[(static_cast<size_t>(y) * w + x) * 4],
                            &rgba[(static_cast<size_t>(sy) * w + sx) * 4], 4);
            }
        }
    }
    width = w;
    height = h;
    return true;
}

bool ReadImage(CFile& file, uint8_t alpha, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels)
{
    width = height = 0;
    pixels.clear();
    const int32_t size = file.GetSize();
    if (size < 0)
        throw CSparkException("Error to read spark image file");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // The caller may have left the position anywhere, and the size covers the whole file.
    file.Seek(0, 0);
    if (size > 0 && file.Read(bytes.data(), size) != size)
        throw CSparkException("Error to read spark image file");

    if (LooksLikeTga(bytes.data(), bytes.size()))
        return DecodeTga(bytes.data(), bytes.size(), alpha, width, height, pixels);
    if (bytes.empty())
        return false;

    try {
        uint32_t w = 0, h = 0;
        bool hasAlpha = false;
        std::vector<uint8_t> decoded;
        Engine::decodeMngImage(bytes.data(), static_cast<uint32_t>(bytes.size()), w, h, decoded, hasAlpha, kMaxSide);
        const uint64_t count = static_cast<uint64_t>(w) * h;
        // The decoded length is checked because the copy loop below indexes by pixel count, not by
        // the length of the buffer.
        if (w == 0 || h == 0 || count > kMaxPixels || decoded.size() < count * (hasAlpha ? 4 : 3))
            return false;
        if (hasAlpha) {
            // Cuts off bytes beyond the last pixel.
            decoded.resize(static_cast<size_t>(count) * 4);
            pixels.swap(decoded);
        } else {
            pixels.resize(static_cast<size_t>(count) * 4);
            for (size_t i = 0; i < count; ++i) {
                pixels[i * 4 + 0] = decoded[i * 3 + 0];
                pixels[i * 4 + 1] = decoded[i * 3 + 1];
                pixels[i * 4 + 2] = decoded[i * 3 + 2];
                pixels[i * 4 + 3] = alpha;
            }
        }
        // Set after the last step that can throw, so width and height are still 0 when the handler
        // runs.
        width = w;
        height = h;
        return true;
    } catch (...) {
        pixels.clear();
        return false;
    }
}

} // namespace CBitmapIO
} // namespace SparkParticles
