#pragma once
// The kit's reader of the images stored inside effect files: TGA, and PNG,
// JNG or MNG through the engine's image decoder. Output is RGBA, top row
// first.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace SparkParticles {
namespace CBitmapIO {

// A byte source the image reader takes.
class CFile {
public:
    virtual ~CFile() = default;
    virtual int32_t Read(void* buffer, int32_t n) = 0;
    virtual int32_t Write(const void* buffer, int32_t n) = 0;
    // Origin 0 start, 1 current.
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t GetSize() = 0;
    virtual int32_t Tell() = 0;
};

// A file over memory, owned or borrowed.
class CMemoryFile : public CFile {
public:
    CMemoryFile() = default;
    // Borrows the bytes.
    CMemoryFile(const void* data, int32_t size);
    ~CMemoryFile() override;
    CMemoryFile(const CMemoryFile&) = delete;
    CMemoryFile& operator=(const CMemoryFile&) = delete;

    // At most size - position bytes.
    int32_t Read(void* buffer, int32_t n) override;
    // Grows the capacity to 128 bytes, then by doubling, until the data fits.
    int32_t Write(const void* buffer, int32_t n) override;
    // Origin 0 start or 1 current; answers the new position (kept in 0..size).
    int32_t Seek(int32_t offset, int32_t origin) override;
    int32_t GetSize() override { return m_nSize; }
    int32_t Tell() override { return m_nPosition; }

    const uint8_t* GetData() const { return m_pData; }
    int32_t GetCapacity() const { return m_nCapacity; }

private:
    int32_t m_nSize = 0;
    int32_t m_nCapacity = 0;
    int32_t m_nPosition = 0;
    uint8_t* m_pData = nullptr;
    bool m_bOwner = true;
};

// The largest image side and pixel count the reader accepts (particle
// images are small; this keeps a damaged header from asking for gigabytes).
constexpr uint32_t kMaxSide = 4096;
constexpr uint64_t kMaxPixels = uint64_t(kMaxSide) * kMaxSide;

// Whether the bytes start with a TGA header the reader decodes as TGA.
bool LooksLikeTga(const uint8_t* data, size_t size);
// A TGA image into RGBA; alpha is the value for images without alpha.
// False (width = height = 0, no pixels) when it cannot be decoded.
bool DecodeTga(const uint8_t* data, size_t size, uint8_t alpha, uint32_t& width, uint32_t& height,
               std::vector<uint8_t>& pixels);
// The whole file: TGA, else the engine's PNG/JNG/MNG decoder. Throws
// CSparkException "Error to read spark image file" when the file cannot be
// read whole; answers false when it cannot be decoded.
bool ReadImage(CFile& file, uint8_t alpha, uint32_t& width, uint32_t& height, std::vector<uint8_t>& pixels);

} // namespace CBitmapIO
} // namespace SparkParticles
