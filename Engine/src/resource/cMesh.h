#pragma once
// Meshes of the three plain vertex formats, and the mesh factory that picks
// the class of a mesh file's format.

#include "iMesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Engine {

class cMeshReader;

// Bytes per vertex of a served format; 0 for any other value.
uint32_t getMeshVertexStride(uint32_t format);

template <uint32_t Format>
class cMesh : public iMesh {
public:
    static constexpr uint32_t kFormat = Format;

    // Reads the mesh from the bytes of its file (they are copied). Throws
    // "Invalid resource format" or "Unexpected end of source" (C strings).
    cMesh(const cString& name, const uint8_t* data, size_t size);

    void unload() override;
    void reload() override;

    const uint32_t& getVertexFormat() const override { return m_format; }
    const uint8_t* getVertices() const override { return m_activeVertices; }
    const uint16_t* getIndices() const override { return m_activeIndices; }
    uint32_t getTriangleCount() const override { return m_triangleCount; }
    uint32_t getVertexCount() const override { return m_vertexCount; }
    uint32_t getVertexStride() const override { return getMeshVertexStride(Format); }

protected:
    // Reads the part every format shares (header, vertices, indices) and
    // leaves the reader after the signature that closes the index block.
    cMesh(const cString& name, cMeshReader& reader);

private:
    void read(cMeshReader& reader);

    const uint8_t* m_activeVertices = nullptr;
    const uint16_t* m_activeIndices = nullptr;
    uint32_t m_triangleCount = 0;
    uint32_t m_vertexCount = 0;
    std::vector<uint8_t> m_vertexBlock;
    std::vector<uint16_t> m_indexBlock;
    uint32_t m_format = Format;
};

extern template class cMesh<MESH_FORMAT_PN>;
extern template class cMesh<MESH_FORMAT_PT>;
extern template class cMesh<MESH_FORMAT_PNT>;
extern template class cMesh<MESH_FORMAT_SKINNED>;

// The mesh factory of the resource manager: reads the whole file of that name
// and constructs the class of its format. Throws the text (cString)
// "Invalid mesh format. File:" + name without the signature at the start,
// "Undefined vertex format. Resource:" + name for a format not served, and
// the readers' C strings for a damaged file.
iMesh* createMesh(const cString& name);
// The same over bytes already in memory.
iMesh* createMesh(const cString& name, const uint8_t* data, size_t size);

// Registers the mesh factory with the resource manager, when one exists.
void registerMeshWithResourceManager();

} // namespace Engine
