/*
 * Loads a packed particle atlas and finds its frames by image name. read() takes the tables in
 * file order, checks each count against the bytes left, and hands the pixels to the device as one
 * texture for all shapes. findShape() hashes a name and searches the sorted shape table;
 * GetNumFrames() and GetFrame() build on it and rely on the order and ranges read() has checked. A
 * failed read empties the atlas, so later lookups miss.
 */
#include "SparkBitmapsFile.h"

#include "SparkNameHash.h"

#include "Platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace SparkParticles::SparkGraphics;

namespace {

// Little-endian words from the reader; false on a short read.
bool readU32(SparkParticles::ISparkFileIO& file, uint32_t& value)
{
    uint8_t b[4];
    if (file.Read(b, 4) != 4)
        return false;
    // Each byte is widened before its shift, so the result does not depend on the host's byte
    // order: 01 02 00 00 gives 1 + 2 * 256 = 513.
    value = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
            (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool readF32(SparkParticles::ISparkFileIO& file, float& value)
{
    uint32_t bits = 0;
    if (!readU32(file, bits))
        return false;
    // Copying the bits avoids reading an integer through a float pointer, which the language
    // leaves undefined.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Reads n bytes in pieces the reader's 32-bit count can carry.
bool readBytes(SparkParticles::ISparkFileIO& file, uint8_t* out, uint64_t n)
{
    while (n > 0) {
        const int32_t piece = static_cast<int32_t>(std::min<uint64_t>(n, 1u << 30));
        if (file.Read(out, piece) != piece)
            return false;
        out += piece;
        n -= static_cast<uint64_t>(piece);
    }
    return true;
}

// The whole pixels of a texture span (uB - uA) x side; NaN and spans past
// the 32-bit range give 0 and the range's end.
int32_t pixelSpan(float a, float b, uint32_t side)
{
    // For example, a = 0.25 and b = 0.5 on a side of 256 give 64; fractions are cut towards zero
    // and a reversed span is negative. The checks come before the cast because converting NaN or
    // an out-of-range double to int32_t is undefined.
    const double span = (static_cast<double>(b) - static_cast<double>(a)) * side;
    if (std::isnan(span))
        return 0;
    if (span >= 2147483647.0)
        return INT32_MAX;
    if (span <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(span);
}

} // namespace

SparkBitmapsFile::SparkBitmapsFile(const char* name, IDevice* device, int32_t refCount)
    : m_name(name ? name : "")
    , m_device(device)
    , m_refCount(refCount)
{
}

SparkBitmapsFile::~SparkBitmapsFile() = default;

uint32_t SparkBitmapsFile::hashName(const char* name)
{
    return sparkNameHash(name);
}

// Answers false every time, so read() can log, clean up and return in one statement.
bool SparkBitmapsFile::fail(const char* why)
{
    Platform::log("(EE) Particle atlas '%s': %s", m_name.c_str(), why);
    m_shapes.clear();
    m_frames.clear();
    m_width = m_height = 0;
    m_texture.reset();
    return false;
}

bool SparkBitmapsFile::read(SparkParticles::ISparkFileIO& file)
{
    m_shapes.clear();
    m_frames.clear();
    m_width = m_height = 0;
    m_texture.reset();

    // The bytes left, so that no count asks for more than the file holds.
    const int32_t start = file.Tell();
    if (file.Seek(0, 2) != 0)
        return fail("the file cannot seek");
    const int32_t end = file.Tell();
    if (file.Seek(start, 0) != 0 || end < start)
        return fail("the file cannot seek");
    uint64_t left = static_cast<uint64_t>(end - start);
    // Books n bytes against the rest of the file before memory is sized for them; a refused
    // request leaves the balance unchanged.
    auto take = [&left](uint64_t n) {
        if (n > left)
            return false;
        left -= n;
        return true;
    };

    uint32_t shapeCount = 0;
    if (!take(4) || !readU32(file, shapeCount))
        return fail("short shape count");
    // The product is made in 64 bits: in 32 bits, 357913942 shapes would wrap to 8 bytes and pass
    // the check.
    if (!take(static_cast<uint64_t>(shapeCount) * 12))
        return fail("more shapes than the file holds");
    m_shapes.resize(shapeCount);
    for (Shape& shape : m_shapes) {
        if (!readU32(file, shape.hash) || !readU32(file, shape.firstFrame) || !readU32(file, shape.frameCount))
            return fail("short shape record");
    }
    // The binary search in findShape() needs ascending hashes. Equal hashes are accepted, and the
    // search then finds the first of them.
    for (size_t i = 1; i < m_shapes.size(); ++i)
        if (m_shapes[i].hash < m_shapes[i - 1].hash)
            return fail("shapes not sorted by name hash");

    uint32_t frameCount = 0;
    if (!take(4) || !readU32(file, frameCount))
        return fail("short frame count");
    if (!take(static_cast<uint64_t>(frameCount) * 16))
        return fail("more frames than the file holds");
    m_frames.resize(frameCount);
    for (Frame& frame : m_frames) {
        if (!readF32(file, frame.uA) || !readF32(file, frame.vA) || !readF32(file, frame.uB) ||
            !readF32(file, frame.vB))
            return fail("short frame record");
    }
    // GetFrame() indexes the frame table without comparing against its size, so each shape's range
    // is proved here. The 64-bit sum keeps a huge firstFrame from wrapping round.
    for (const Shape& shape : m_shapes)
        if (static_cast<uint64_t>(shape.firstFrame) + shape.frameCount > frameCount)
            return fail("a shape's frames lie past the frame table");

    uint32_t width = 0, height = 0;
    if (!take(8) || !readU32(file, width) || !readU32(file, height))
        return fail("short size");
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail("atlas size out of range");
    const uint64_t pixelBytes = static_cast<uint64_t>(width) * height * 4;
    if (!take(pixelBytes))
        return fail("fewer pixels than its size");
    m_width = width;
    m_height = height;

    std::vector<uint8_t> pixels(static_cast<size_t>(pixelBytes));
    if (!readBytes(file, pixels.data(), pixelBytes))
        return fail("short pixels");
    if (m_device) {
        CBitmap bitmap(pixels.data(), static_cast<int32_t>(width), static_cast<int32_t>(height), 0);
        ITexture* texture = nullptr;
        const int32_t code = m_device->CreateTexture(&texture, &bitmap, 0);
        // Ownership is taken before the result is checked, so a texture returned along with an
        // error code is still deleted by fail().
        m_texture.reset(texture);
        if (code < 0 || !texture)
            return fail("the texture cannot be made");
    }
    return true;
}

const SparkBitmapsFile::Shape* SparkBitmapsFile::findShape(const char* imageName) const
{
    if (m_shapes.empty() || !imageName)
        return nullptr;
    const uint32_t hash = hashName(imageName);
    const auto it = std::lower_bound(m_shapes.begin(), m_shapes.end(), hash,
                                     [](const Shape& shape, uint32_t h) { return shape.hash < h; });
    // The pointer leads into m_shapes and is valid only until the next read().
    return it != m_shapes.end() && it->hash == hash ? &*it : nullptr;
}

int32_t SparkBitmapsFile::GetNumFrames(const char* imageName)
{
    const Shape* shape = findShape(imageName);
    if (!shape)
        return 0;
    return static_cast<int32_t>(std::min<uint32_t>(shape->frameCount, INT32_MAX));
}

ITexture* SparkBitmapsFile::GetFrame(const char* imageName, int32_t frame, int32_t* width, int32_t* height,
                                     float* uA, float* vA, float* uB, float* vB)
{
    const Shape* shape = findShape(imageName);
    // A frame index outside the shape's frames would read another shape's
    // record or past the table: treated as a miss.
    if (!shape || frame < 0 || static_cast<uint32_t>(frame) >= shape->frameCount)
        return nullptr;
    // Frame numbers are relative to the shape: with firstFrame 10, frame 2 is record 12.
    const Frame& f = m_frames[static_cast<size_t>(shape->firstFrame) + static_cast<uint32_t>(frame)];
    if (uA)
        *uA = f.uA;
    if (vA)
        *vA = f.vA;
    if (uB)
        *uB = f.uB;
    if (vB)
        *vB = f.vB;
    if (width)
        *width = pixelSpan(f.uA, f.uB, m_width);
    if (height)
        *height = pixelSpan(f.vA, f.vB, m_height);
    // The atlas keeps ownership. Without a device this is null although the outputs above were
    // filled.
    return m_texture.get();
}
