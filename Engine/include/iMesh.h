#pragma once
// A triangle mesh resource (type 5): one vertex block in a fixed vertex
// format and 16-bit triangle indices, read from a "mesh" file.

#include "cMatrix4.h"
#include "cResource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

// Vertex format bits (in the sense of Direct3D's flexible vertex format).
enum : uint32_t {
    FVF_POSITION = 0x2,        // three floats
    FVF_POSITION_B4 = 0xC,     // position, three blend weights, one blend-index word
    FVF_NORMAL = 0x10,         // three floats
    FVF_TEX1 = 0x100,          // one pair of texture coordinates
    FVF_LAST_BETA_UBYTE4 = 0x1000,  // the last blend value holds four bone-index bytes
};

// The four vertex formats a mesh file may use.
enum : uint32_t {
    MESH_FORMAT_PN = 18,       // position, normal
    MESH_FORMAT_PT = 258,      // position, texture coordinates
    MESH_FORMAT_PNT = 274,     // position, normal, texture coordinates
    MESH_FORMAT_SKINNED = 4380,  // position, weights, bone indices, normal, texture coordinates
};

// The vertex of a skinned mesh after skinning: position, normal, texture coordinates.
struct sSoftVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(sSoftVertex) == 32, "soft vertices are 32 bytes");

class iMesh : public cResource {
public:
    using cResource::cResource;

    eResourceType getType() const override { return RT_MESH; }

    virtual const uint32_t& getVertexFormat() const = 0;
    // The vertex block, getVertexCount() vertices of getVertexStride() bytes;
    // null while unloaded.
    virtual const uint8_t* getVertices() const = 0;
    // Three indices per triangle, each below the vertex count; null while unloaded.
    virtual const uint16_t* getIndices() const = 0;
    virtual uint32_t getTriangleCount() const = 0;
    virtual uint32_t getVertexCount() const = 0;
    virtual uint32_t getVertexStride() const = 0;
    // The bone matrices of a skinned mesh; null for plain meshes.
    virtual std::vector<cMatrix4>* getBoneMatrices() { return nullptr; }
    // The soft vertex of that index of a skinned mesh; null for plain meshes
    // and for an index outside the vertices.
    virtual sSoftVertex* getSoftVertex(size_t index) { (void)index; return nullptr; }
};

} // namespace Engine
