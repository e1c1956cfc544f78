/*
 * Builds a skinned mesh from bytes, reading the bones with the reader the base class has already
 * used.
 */
#include "resource/cAniMesh.h"

#include "resource/cMeshReader.h"

namespace Engine {

cAniMesh::cAniMesh(const cString& name, const uint8_t* data, size_t size) : cAniMesh(name, cMeshReader(data, size)) {}

cAniMesh::cAniMesh(const cString& name, cMeshReader&& reader) : cMesh(name, reader)
{
    const uint32_t boneCount = reader.readU32();
    // Refuses a count the remaining bytes cannot hold before resize allocates for it.
    reader.needBlocks(boneCount, sizeof(cMatrix4));
    m_bones.resize(boneCount);
    for (cMatrix4& bone : m_bones)
        reader.readBytes(bone.m, sizeof bone.m);
    reader.expectSignature();
    m_softVertices.assign(getVertexCount(), sSoftVertex {});
}

} // namespace Engine
