#pragma once
// Builds the binary resource files of the reader tests (meshes, animations,
// fonts) byte by byte, little-endian.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace meshtest {

constexpr uint32_t kSignature = 0x6B726F61u;  // 'kroa'

class Bytes {
public:
    Bytes& u16(uint16_t v) { return raw(&v, sizeof v); }
    Bytes& u32(uint32_t v) { return raw(&v, sizeof v); }
    Bytes& f32(float v) { return raw(&v, sizeof v); }
    Bytes& sig() { return u32(kSignature); }
    Bytes& fill(size_t count, uint8_t first)
    {
        for (size_t i = 0; i < count; ++i)
            m_bytes.push_back(static_cast<char>(static_cast<uint8_t>(first + i)));
        return *this;
    }
    Bytes& raw(const void* data, size_t size)
    {
        m_bytes.append(static_cast<const char*>(data), size);
        return *this;
    }

    const std::string& str() const { return m_bytes; }
    std::string& str() { return m_bytes; }
    size_t size() const { return m_bytes.size(); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }

private:
    std::string m_bytes;
};

// A mesh file of a format with V vertices (bytes counting up from 1), the
// given indices and, for the skinned format, the given number of bones
// (matrix element i of bone b is b * 100 + i).
inline Bytes meshFile(uint32_t format, uint32_t stride, uint32_t vertices, const std::vector<uint16_t>& indices,
                      uint32_t bones = 0)
{
    Bytes b;
    b.sig().u32(format).u32(vertices).u32(static_cast<uint32_t>(indices.size())).sig();
    b.fill(static_cast<size_t>(vertices) * stride, 1).sig();
    // Whole triangles only: an index count of 7 stores 6 indices.
    for (size_t t = 0; t < indices.size() / 3; ++t)
        b.u16(indices[3 * t]).u16(indices[3 * t + 1]).u16(indices[3 * t + 2]);
    b.sig();
    if (format == 4380) {
        b.u32(bones);
        for (uint32_t bone = 0; bone < bones; ++bone)
            for (int i = 0; i < 16; ++i)
                b.f32(static_cast<float>(bone * 100 + i));
        b.sig();
    }
    return b;
}

// The text of what a call throws: "text:" for an engine text (cString),
// "cstr:" for a C string, "none" when it returns.
template <class Text>
std::string thrownBy(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Text& text) {
        return "text:" + std::string(text);
    } catch (const char* text) {
        return "cstr:" + std::string(text);
    }
    return "none";
}

} // namespace meshtest
