// Mesh files are outside input (packs in the writable folder): the factory
// either throws one of its errors or answers a mesh whose every index lies
// below its vertex count and whose blocks hold what the counts say.

#include "iMesh.h"
#include "resource/cMesh.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

volatile unsigned g_sink;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<Engine::iMesh> mesh;
    try {
        mesh.reset(Engine::createMesh("fuzz.mesh", data, size));
    } catch (const Engine::cString&) {
        return 0;
    } catch (const char*) {
        return 0;
    }
    if (!mesh)
        std::abort();

    const uint32_t stride = mesh->getVertexStride();
    const uint32_t vertices = mesh->getVertexCount();
    const uint32_t triangles = mesh->getTriangleCount();
    if (stride == 0 || static_cast<uint64_t>(vertices) * stride > size ||
        static_cast<uint64_t>(triangles) * 6 > size)
        std::abort();
    // Every byte of both blocks is readable (the sanitizer checks the reads).
    unsigned sum = 0;
    for (size_t i = 0; i < static_cast<size_t>(vertices) * stride; ++i)
        sum += mesh->getVertices()[i];
    for (size_t i = 0; i < static_cast<size_t>(triangles) * 3; ++i)
        if (mesh->getIndices()[i] >= vertices)
            std::abort();
    if (std::vector<Engine::cMatrix4>* bones = mesh->getBoneMatrices())
        for (const Engine::cMatrix4& bone : *bones)
            sum += static_cast<unsigned>(bone.m[0] == 0.0f);
    if (vertices > 0 && mesh->getVertexFormat() == Engine::MESH_FORMAT_SKINNED && !mesh->getSoftVertex(vertices - 1))
        std::abort();
    if (mesh->getSoftVertex(vertices))
        std::abort();

    mesh->unload();
    if (mesh->getVertices() || mesh->getIndices())
        std::abort();
    mesh->reload();
    g_sink = sum;
    return 0;
}
