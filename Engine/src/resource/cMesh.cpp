/*
 * Turns the bytes of a mesh file into a mesh object. createMesh checks the signature and format
 * number and picks the class, whose constructor parses the same bytes again from the start through
 * a cMeshReader. The mesh keeps its own vertex and index blocks, and its getters point into them
 * from reload until unload.
 */
#include "resource/cMesh.h"

#include "iResourceManager.h"
#include "resource/cAniMesh.h"
#include "resource/cMeshReader.h"

#include <cstring>

namespace Engine {

uint32_t getMeshVertexStride(uint32_t format)
{
    switch (format) {
    case MESH_FORMAT_PN: return 24;
    case MESH_FORMAT_PT: return 20;
    case MESH_FORMAT_PNT: return 32;
    case MESH_FORMAT_SKINNED: return 48;
    default: return 0;
    }
}

template <uint32_t Format>
cMesh<Format>::cMesh(const cString& name, const uint8_t* data, size_t size) : iMesh(name)
{
    cMeshReader reader(data, size);
    read(reader);
}

template <uint32_t Format>
cMesh<Format>::cMesh(const cString& name, cMeshReader& reader) : iMesh(name)
{
    read(reader);
}

template <uint32_t Format>
void cMesh<Format>::read(cMeshReader& reader)
{
    const size_t stride = getMeshVertexStride(Format);
    reader.expectLeadingSignature();
    // The 16 bytes are the format, the two counts and the signature that closes the header.
    reader.need(16);
    reader.readU32();  // the format, chosen by the factory
    m_vertexCount = reader.readU32();
    const uint32_t indexCount = reader.readU32();
    // A remainder is dropped: 7 indices give 2 triangles, and the signature must then follow the
    // sixth index.
    m_triangleCount = indexCount / 3;
    reader.expectSignature();

    // The count comes from the file, so it is held against the bytes left before resize; a damaged
    // count would otherwise ask for a huge block.
    reader.needBlocks(m_vertexCount, stride);
    m_vertexBlock.resize(static_cast<size_t>(m_vertexCount) * stride);
    reader.readBytes(m_vertexBlock.data(), m_vertexBlock.size());
    reader.expectSignature();

    reader.needBlocks(m_triangleCount, 3 * sizeof(uint16_t));
    m_indexBlock.resize(static_cast<size_t>(m_triangleCount) * 3);
    reader.readBytes(m_indexBlock.data(), m_indexBlock.size() * sizeof(uint16_t));
    // With 4 vertices the highest valid index is 3.
    for (const uint16_t index : m_indexBlock)
        if (index >= m_vertexCount)
            throw cMeshReader::kInvalidFormat;
    reader.expectSignature();

    reload();
}

template <uint32_t Format>
void cMesh<Format>::unload()
{
    // Only the pointers go; the blocks stay, so reload needs no file.
    m_activeVertices = nullptr;
    m_activeIndices = nullptr;
}

template <uint32_t Format>
void cMesh<Format>::reload()
{
    m_activeVertices = m_vertexBlock.data();
    m_activeIndices = m_indexBlock.data();
}

// The member definitions are in this source file alone, so each served format is instantiated
// here.
template class cMesh<MESH_FORMAT_PN>;
template class cMesh<MESH_FORMAT_PT>;
template class cMesh<MESH_FORMAT_PNT>;
template class cMesh<MESH_FORMAT_SKINNED>;

iMesh* createMesh(const cString& name, const uint8_t* data, size_t size)
{
    uint32_t head[2] = {};
    if (size < sizeof head)
        throw cString("Invalid mesh format. File:" + name);
    // Copied out because data need not be aligned for 32-bit access.
    std::memcpy(head, data, sizeof head);
    if (head[0] != cMeshReader::kSignature)
        throw cString("Invalid mesh format. File:" + name);
    switch (head[1]) {
    case MESH_FORMAT_PN: return new cMesh<MESH_FORMAT_PN>(name, data, size);
    case MESH_FORMAT_PT: return new cMesh<MESH_FORMAT_PT>(name, data, size);
    case MESH_FORMAT_PNT: return new cMesh<MESH_FORMAT_PNT>(name, data, size);
    case MESH_FORMAT_SKINNED: return new cAniMesh(name, data, size);
    default: throw cString("Undefined vertex format. Resource:" + name);
    }
}

iMesh* createMesh(const cString& name)
{
    const std::vector<uint8_t> bytes = cMeshReader::readFile(name);
    return createMesh(name, bytes.data(), bytes.size());
}

void registerMeshWithResourceManager()
{
    if (iResourceManager::m_this)
        iResourceManager::m_this->registerCreator<iResourceManager::CK_MESH>(
            [](const cString& name) { return createMesh(name); });
}

} // namespace Engine
