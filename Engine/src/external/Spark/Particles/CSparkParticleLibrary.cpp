/*
 * Creates the kit's top object, turns .spark sources into CSparkFile objects, and manages the
 * vertex buffer and memory block used for batching. Both loaders go through ReadFile(), which
 * builds the file object and unifies the error type. Init() stores the device and allocates the
 * batch storage, and Done() releases that storage. CreateBitmap() depends on the device stored by
 * Init() and answers -1 without one.
 */
#include "CSparkParticleLibrary.h"

#include "CBitmapIO.h"
#include "CSparkCommon.h"
#include "CSparkFile.h"
#include "CSparkFileIO.h"
#include "SparkParticles/CSparkException.h"
#include "external/Spark/Base/CException.h"
#include "external/Spark/FileManager/CArchive.h"
#include "external/Spark/FileManager/CFile.h"

namespace SparkParticles {

ISparkParticleLibrary* createParticleLibrary(uint32_t version, uint32_t flags)
{
    // Only an exact match passes. The low two bytes are the last two parts of the number and the
    // rest is the first, so 0x010203 prints as 1.2.3.
    if (version != SPARK_SDK_VERSION)
        throw CSparkException("Incompatible Spark.dll and SDK version (DLL = %d.%d.%d, SDK = %d.%d.%d)",
                              static_cast<int>(version >> 16), static_cast<int>((version >> 8) & 0xFF),
                              static_cast<int>(version & 0xFF), static_cast<int>(SPARK_SDK_VERSION >> 16),
                              static_cast<int>((SPARK_SDK_VERSION >> 8) & 0xFF),
                              static_cast<int>(SPARK_SDK_VERSION & 0xFF));
    return new CSparkParticleLibrary(flags);
}

CSparkParticleLibrary::CSparkParticleLibrary(uint32_t flags) : m_nFlags(flags)
{
    CSparkCommon::AddLibrary();
}

CSparkParticleLibrary::~CSparkParticleLibrary()
{
    Done();
    CSparkCommon::RemoveLibrary();
}

uint32_t CSparkParticleLibrary::GetVertexSize() const
{
    return HasFlag(SPARK_FLAG_VERTEX_WITHOUT_W) ? kVertexSizeWithoutW : kVertexSizeWithW;
}

std::unique_ptr<CSparkFile> CSparkParticleLibrary::ReadFile(Engine::CAbstractFile& source, const char* name)
{
    // Held by a unique_ptr so that a half-read file is freed when Read() throws.
    auto file = std::make_unique<CSparkFile>(this);
    Engine::CArchive archive(source);
    CSparkReadContext context(archive, this, name);
    try {
        file->Read(context);
    } catch (const Engine::CException& error) {
        // Support-library errors leave as the kit's own exception.
        throw CSparkException("%s", error.GetMessage());
    }
    return file;
}

ISparkFile* CSparkParticleLibrary::LoadSparkFile(const char* path)
{
    Engine::CFile source;
    if (!path || !source.Open(path))
        throw CSparkException("Unable to open .spark file '%s'", path ? path : "");
    std::unique_ptr<CSparkFile> file = ReadFile(source, path);
    // The read must end exactly at the end of the file, so leftover bytes count as corruption. The
    // reader overload makes no such comparison.
    if (source.Tell() != source.GetSize())
        throw CSparkException("Invalid or corrupted .spark file '%s'", path);
    // Ownership passes to the caller here; until this point an exception still frees the file.
    return file.release();
}

ISparkFile* CSparkParticleLibrary::LoadSparkFile(ISparkFileIO* reader)
{
    if (!reader)
        throw CSparkException("Unable to open .spark file '%s'", "");
    CSparkFileIO source(reader);
    return ReadFile(source, "").release();
}

void CSparkParticleLibrary::Init(SparkGraphics::IDevice* device, ISparkBitmapsFileLoader* loader)
{
    // Frees the storage of an earlier Init(), so a repeated call doesn't leak it. It also means
    // that a failed Init() leaves no vertex buffer behind.
    Done();
    m_pDevice = device;
    m_pBitmapsFileLoader = loader;
    if (!device)
        throw SparkGraphics::CSparkGraphicsException(-1, "Can't particles vertex buffer");
    const uint32_t vertexSize = GetVertexSize();
    // Four vertices per particle quad: 2048 particles give 8192 vertices, which take 196608 bytes
    // at 24 bytes each or 229376 at 28.
    const uint32_t vertices = 4u * static_cast<uint32_t>(m_nCapacity);
    SparkGraphics::IVertexBuffer2* buffer = nullptr;
    const int32_t code = device->CreateVertexBuffer2(
        &buffer, vertices, vertexSize, HasFlag(SPARK_FLAG_VERTEX_WITHOUT_W) ? kFormatWithoutW : kFormatWithW, 0);
    if (code < 0) {
        // Covers a device that reports failure after filling in the pointer; deleting null does
        // nothing.
        delete buffer;
        throw SparkGraphics::CSparkGraphicsException(code, "Can't particles vertex buffer");
    }
    m_pVertexBuffer = buffer;
    m_pBatchMemory.reset(new uint8_t[static_cast<size_t>(vertexSize) * vertices]());
    m_nBatchedVertices = 0;
    m_pBatchTexture = nullptr;
    m_bBatchTextureSet = false;
}

void CSparkParticleLibrary::Done()
{
    // Pointers are nulled and counters reset along with the release, so Done() can run again, as
    // it does when the destructor follows an explicit call.
    m_pBatchMemory.reset();
    delete m_pVertexBuffer;
    m_pVertexBuffer = nullptr;
    m_nBatchedVertices = 0;
    m_pBatchTexture = nullptr;
    m_bBatchTextureSet = false;
}

int32_t CSparkParticleLibrary::CreateBitmap(const uint8_t* bytes, uint32_t size,
                                            std::unique_ptr<SparkGraphics::CBitmap>& bitmap,
                                            std::vector<uint8_t>& pixels)
{
    // The old bitmap goes before the pixels, because it may still point into them.
    bitmap.reset();
    pixels.clear();
    if (!m_pDevice)
        return -1;
    SparkGraphics::CBitmap* made = nullptr;
    if (HasFlag(SPARK_FLAG_DEVICE_DECODES_IMAGES)) {
        // For an undecoded image the byte count travels in the width argument, the height is 0 and
        // the final argument is 1. The pixels vector stays empty on this path.
        const int32_t code = m_pDevice->CreateBitmap(&made, const_cast<uint8_t*>(bytes),
                                                     static_cast<int32_t>(size), 0, 1);
        bitmap.reset(made);
        if (code < 0)
            bitmap.reset();
        return code;
    }

    Engine::CMemoryFile memory(bytes, static_cast<int32_t>(size));
    CBitmapFile file(memory);
    uint32_t width = 0, height = 0;
    if (!CBitmapIO::ReadImage(file, 255, width, height, pixels))
        throw SparkGraphics::CSparkGraphicsException(-1, "Unable to load bitmap");
    const int32_t code = m_pDevice->CreateBitmap(&made, pixels.data(), static_cast<int32_t>(width),
                                                 static_cast<int32_t>(height), 0);
    bitmap.reset(made);
    if (code < 0) {
        bitmap.reset();
        pixels.clear();
    }
    return code;
}

} // namespace SparkParticles
