#pragma once
// The skinned mesh (format 4380): the mesh part, then the bone matrices, and
// one soft vertex per vertex for the skinned result.

#include "resource/cMesh.h"

namespace Engine {

class cAniMesh : public cMesh<MESH_FORMAT_SKINNED> {
public:
    // Throws the mesh readers' C strings for a damaged file.
    cAniMesh(const cString& name, const uint8_t* data, size_t size);

    std::vector<cMatrix4>* getBoneMatrices() override { return &m_bones; }
    sSoftVertex* getSoftVertex(size_t index) override
    {
        return index < m_softVertices.size() ? &m_softVertices[index] : nullptr;
    }

private:
    cAniMesh(const cString& name, cMeshReader&& reader);

    std::vector<cMatrix4> m_bones;
    std::vector<sSoftVertex> m_softVertices;
};

} // namespace Engine
