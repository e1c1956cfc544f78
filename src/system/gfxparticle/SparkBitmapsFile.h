#pragma once
// One packed atlas of particle images: a table of shapes (by name hash),
// their frames' texture rectangles and one RGBA texture.
//
// File layout (little-endian): shape count S, S shapes {hash, first frame,
// frame count} sorted by hash, frame count F, F frames {uA, vA, uB, vB}
// (floats), width W, height H, W x H RGBA pixels row after row.

#include "SparkParticles/ISparkBitmapsFile.h"
#include "SparkParticles/ISparkFileIO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SparkBitmapsFile : public SparkParticles::ISparkBitmapsFile {
public:
    struct Shape {
        uint32_t hash = 0;
        uint32_t firstFrame = 0;
        uint32_t frameCount = 0;
    };
    struct Frame {
        float uA = 0, vA = 0, uB = 0, vB = 0;
    };

    // The largest atlas side the reader accepts.
    static constexpr uint32_t kMaxSide = 8192;

    // device may be null: the atlas is then read without a texture.
    SparkBitmapsFile(const char* name, SparkParticles::SparkGraphics::IDevice* device, int32_t refCount = 0);
    ~SparkBitmapsFile() override;
    SparkBitmapsFile(const SparkBitmapsFile&) = delete;
    SparkBitmapsFile& operator=(const SparkBitmapsFile&) = delete;

    // Reads the atlas from the file's current position to its end and makes
    // the texture. False (with a log line, the atlas left empty) when the
    // data is short, inconsistent or too large, or the texture cannot be made.
    bool read(SparkParticles::ISparkFileIO& file);

    const char* GetName() override { return m_name.c_str(); }
    int32_t GetNumFrames(const char* imageName) override;
    SparkParticles::SparkGraphics::ITexture* GetFrame(const char* imageName, int32_t frame, int32_t* width,
                                                      int32_t* height, float* uA, float* vA, float* uB,
                                                      float* vB) override;

    int32_t addRef() { return ++m_refCount; }
    int32_t release() { return --m_refCount; }
    int32_t getRefCount() const { return m_refCount; }

    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    const std::vector<Shape>& getShapes() const { return m_shapes; }
    const std::vector<Frame>& getFrames() const { return m_frames; }
    SparkParticles::SparkGraphics::ITexture* getTexture() const { return m_texture.get(); }

    // Jenkins' one-at-a-time hash over the name's bytes taken as signed values.
    static uint32_t hashName(const char* name);

private:
    const Shape* findShape(const char* imageName) const;
    bool fail(const char* why);

    std::string m_name;
    SparkParticles::SparkGraphics::IDevice* m_device = nullptr;
    int32_t m_refCount = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<Shape> m_shapes;
    std::vector<Frame> m_frames;
    std::unique_ptr<SparkParticles::SparkGraphics::ITexture> m_texture;
};
