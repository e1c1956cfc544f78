// Effect library files are outside input (packs in the writable folder):
// arbitrary bytes through the ".spark" reader from a caller's reader, then
// the textures and mesh images made from what was read. Every failure must
// be the kit's exception; what loads must be whole.

#include "external/Spark/Particles/CSparkMemoryReader.h"
#include "SparkParticles/SparkParticles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SparkParticles;
namespace G = SparkParticles::SparkGraphics;

// Writes to a volatile must really happen, so the values stored here, and the reads behind them,
// cannot be optimised away.
volatile unsigned g_sink;

using MemoryReader = SparkParticles::CSparkMemoryReader;

class Texture : public G::ITexture {
public:
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    void GetSize(int32_t* w, int32_t* h) override { *w = *h = 1; }
};

// A vertex buffer in plain memory. Its size is fixed at construction, so the pointer from GetData
// stays valid for as long as the buffer lives.
class Buffer : public G::IVertexBuffer2 {
public:
    explicit Buffer(size_t bytes) : m_memory(bytes) {}
    int32_t OnDeviceLost() override { return 0; }
    int32_t OnDeviceRestored() override { return 0; }
    int32_t SetData(const void* source, uint32_t offset, uint32_t count, int32_t) override
    {
        // Offset and count are in bytes and are added in 64 bits; in 32 bits, 0xFFFFFFF0 + 0x20
        // would wrap to 0x10 and pass.
        if (uint64_t(offset) + count > m_memory.size())
            std::abort();
        std::memcpy(m_memory.data() + offset, source, count);
        return 0;
    }
    void* GetData() override { return m_memory.data(); }

private:
    std::vector<uint8_t> m_memory;
};

// Checks that every bitmap's pixels can be read, and makes what it is asked for.
class Device : public G::IDevice {
public:
    int32_t SetRenderState(int32_t, int32_t) override { return 0; }
    int32_t SetBlendFunc(int32_t, int32_t) override { return 0; }
    int32_t CreateVertexBuffer2(G::IVertexBuffer2** out, uint32_t count, uint32_t size, uint32_t, int32_t) override
    {
        // The limit is 64 MiB, with the product taken in 64 bits: 65536 vertices of 1024 bytes
        // just fit, one more aborts. This stops a small input from demanding a huge mesh.
        if (uint64_t(count) * size > (64u << 20))
            std::abort();
        *out = new Buffer(size_t(count) * size);
        return 0;
    }
    int32_t CreateIndexBuffer(G::IIndexBuffer** out, int32_t, uint32_t) override
    {
        *out = nullptr;
        return -1;
    }
    int32_t CreateTexture(G::ITexture** out, G::CBitmap* bitmap, int32_t) override
    {
        // Only the pointer is checked, because CreateBitmap has already read the pixels of the
        // bitmaps it made.
        if (!bitmap)
            std::abort();
        *out = new Texture;
        return 0;
    }
    int32_t CreateBitmap(G::CBitmap** out, void* pixels, int32_t width, int32_t height, int32_t format) override
    {
        if (format != 0 || width <= 0 || height <= 0 || !pixels)
            std::abort();
        // Reads width x height x 4 bytes, so a pixel block shorter than its stated size shows up
        // here under a memory checker.
        const uint8_t* p = static_cast<const uint8_t*>(pixels);
        unsigned sum = 0;
        for (size_t i = 0; i < size_t(width) * size_t(height) * 4; ++i)
            sum += p[i];
        g_sink = sum;
        *out = new G::CBitmap(pixels, width, height, format);
        return 0;
    }
    int32_t QueryState(const float*) override { return 0; }
    int32_t SetTexture(int32_t, G::ITexture*) override { return 0; }
    int32_t RenderQuads2(G::IVertexBuffer2*, uint32_t, uint32_t, int32_t) override { return 0; }
    int32_t IsAvailable() override { return 1; }
};

// One atlas for every name: a few frames per image name, of varied sizes
// (zero included). References are counted so that leaks show.
class Atlas : public ISparkBitmapsFile {
public:
    const char* GetName() override { return "fuzz.atlas"; }
    // The count depends on the name's length alone, so GetFrame can work it out again without a
    // table: "fire" has 4 frames, "smoke" has none.
    int32_t GetNumFrames(const char* image) override { return int32_t(std::strlen(image) % 5); }
    G::ITexture* GetFrame(const char* image, int32_t frame, int32_t* w, int32_t* h, float* uA, float* vA, float* uB,
                          float* vB) override
    {
        // Callers must stay within the count they were given. It is at most 4, so frame 0 is 0 by
        // 32 and frame 3 is 48 by 8.
        if (frame < 0 || frame >= GetNumFrames(image))
            std::abort();
        *w = frame * 16;
        *h = 32 - frame * 8;
        *uA = *vA = 0.0f;
        *uB = *vB = 1.0f;
        // All frames share this one member texture, which belongs to the atlas and must not be
        // deleted by the caller.
        return &m_texture;
    }

private:
    Texture m_texture;
};

// Hands out the same atlas for each Load and counts the loans. The count must be back at zero
// whenever no file is alive, which the test checks after a failed load and at the end.
class AtlasLoader : public ISparkBitmapsFileLoader {
public:
    ISparkBitmapsFile* Load(const char*, const char*) override
    {
        ++references;
        return &m_atlas;
    }
    void Release(ISparkBitmapsFile* atlas) override
    {
        // Catches a foreign pointer as well as one release too many.
        if (atlas != &m_atlas || references <= 0)
            std::abort();
        --references;
    }
    int references = 0;

private:
    Atlas m_atlas;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // These three are built once and serve all inputs. The library is given the addresses of the
    // device and the loader, so it comes last and is destroyed first.
    static Device device;
    static AtlasLoader loader;
    static std::unique_ptr<ISparkParticleLibrary> library = [] {
        std::unique_ptr<ISparkParticleLibrary> made(createParticleLibrary(SPARK_SDK_VERSION, SPARK_FLAG_VERTEX_WITHOUT_W));
        made->Init(&device, &loader);
        return made;
    }();

    MemoryReader reader(data, size);
    std::unique_ptr<ISparkFile> file;
    // Only the kit's exception is caught; any other type leaves the function and ends the run.
    try {
        file.reset(library->LoadSparkFile(&reader));
    } catch (const CSparkException&) {
        // A load that fails halfway must have given back each atlas it took.
        if (loader.references != 0)
            std::abort();
        return 0;
    }
    if (!file)
        std::abort();

    // A failure here is allowed, and the run goes on with the file so that the calls below also
    // meet textures that were only partly made.
    try {
        file->CreateTextures();
    } catch (const CSparkException&) {
    }
    int32_t a = 0, b = 0;
    const int32_t shapes = file->GetTexturesSize(&a, &b);
    if (shapes < 0 || a < 0 || b < 0)
        std::abort();
    // Each listed emitter must be found by its own name. If two share a name the lookup may return
    // the other one, so only null is an error.
    for (int32_t i = 0; i < file->GetNumEmitters(); ++i) {
        ISparkParticleEmitterPrototype* prototype = file->GetEmitter(i);
        if (!prototype || file->FindEmitter(prototype->GetName()) == nullptr)
            std::abort();
        // The emitter is destroyed at the end of each turn, before the file it was created from.
        std::unique_ptr<ISparkParticleEmitter> emitter(file->CreateEmitter(prototype->GetName()));
        g_sink = unsigned(emitter->GetNumParticles());
    }
    file->InvalidateTextures();
    file->DestroyTextures();
    // The file is destroyed here by hand so that its atlases are released before the count is
    // checked; left to the end of the function, that would come too late.
    file.reset();
    if (loader.references != 0)
        std::abort();
    return 0;
}
