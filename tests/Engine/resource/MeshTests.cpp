// Mesh files through the resource manager: the four vertex formats, the
// active blocks, and the errors of the factory and the readers.

#include "Engine/resource/MeshFileWriter.h"

#include "file/cFileManager.h"
#include "iMesh.h"
#include "resource/cMesh.h"
#include "resource/cResourceManager.h"
#include "support/ResourceFixture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using Engine::cString;
using Engine::iMesh;
using meshtest::Bytes;
using meshtest::meshFile;

namespace {

// Two triangles that share the edge between vertices 1 and 2. The highest index is 3, so a mesh
// needs at least four vertices to use it.
const std::vector<uint16_t> kQuad {0, 1, 2, 2, 1, 3};

class MeshTest : public ResourceFixture {
protected:
    void put(const std::string& name, const Bytes& bytes) const { putDocument(name, bytes.str()); }
    // Files are put first, then this is called, then meshes are requested; the mesh factory is
    // registered after the stores are started.
    void start()
    {
        startStores();
        Engine::registerMeshWithResourceManager();
    }
    // Loads the mesh and gives back the error as text, or "none" when the load succeeds, so a
    // missing error shows up as a mismatch.
    std::string errorOf(const std::string& name)
    {
        return meshtest::thrownBy<cString>([&] { manager->getMesh(name); });
    }
};

// The stride is the size of one vertex in bytes and must match the format, because a mesh file
// stores the format and the vertex count but no stride.
struct sFormat {
    uint32_t format;
    uint32_t stride;
};

} // namespace

TEST_F(MeshTest, EveryServedFormatLoadsItsBlocks)
{
    // The two bones asked for below end up in the 4380 file alone; the writer ignores them for the
    // other formats.
    const sFormat formats[] = {{18, 24}, {258, 20}, {274, 32}, {4380, 48}};
    for (const sFormat& f : formats)
        put("meshes/f" + std::to_string(f.format) + ".mesh", meshFile(f.format, f.stride, 4, kQuad, 2));
    // The file of the design's example: 20 + 128 + 4 + 12 + 4 bytes.
    EXPECT_EQ(meshFile(274, 32, 4, kQuad).size(), 168u);
    start();

    for (const sFormat& f : formats) {
        SCOPED_TRACE(f.format);
        const std::string name = "meshes/f" + std::to_string(f.format) + ".mesh";
        iMesh* mesh = manager->getMesh(name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getType(), Engine::iResource::RT_MESH);
        EXPECT_EQ(mesh->getName(), name);
        EXPECT_EQ(mesh->getVertexFormat(), f.format);
        EXPECT_EQ(mesh->getVertexStride(), f.stride);
        EXPECT_EQ(mesh->getVertexCount(), 4u);
        EXPECT_EQ(mesh->getTriangleCount(), 2u);

        Bytes vertices;
        // The writer fills vertices with bytes counting up from 1, so the same fill gives the
        // expected block. The largest, 4 × 48 = 192 bytes, stays below 255 and does not repeat, so
        // a shifted block would be noticed.
        vertices.fill(4 * f.stride, 1);
        ASSERT_NE(mesh->getVertices(), nullptr);
        EXPECT_EQ(std::memcmp(mesh->getVertices(), vertices.data(), vertices.size()), 0);
        ASSERT_NE(mesh->getIndices(), nullptr);
        // The index pointer carries no length; six comes from two triangles of three indices.
        EXPECT_EQ(std::vector<uint16_t>(mesh->getIndices(), mesh->getIndices() + 6), kQuad);

        if (f.format == 4380) {
            ASSERT_NE(mesh->getBoneMatrices(), nullptr);
            ASSERT_EQ(mesh->getBoneMatrices()->size(), 2u);
            // Element i of bone b is b × 100 + i, so bone 1 ends with 115.
            EXPECT_EQ((*mesh->getBoneMatrices())[1].m[15], 115.0f);
            EXPECT_EQ((*mesh->getBoneMatrices())[0].m[3], 3.0f);
            // The last of four vertices. Its position and uv are zero although the file's vertex
            // bytes are not, so loading leaves the soft vertices unfilled. Index 4 is one past the
            // end and gives null.
            const Engine::sSoftVertex* soft = mesh->getSoftVertex(3);
            ASSERT_NE(soft, nullptr);
            EXPECT_EQ(soft->position[0], 0.0f);
            EXPECT_EQ(soft->uv[1], 0.0f);
            EXPECT_EQ(mesh->getSoftVertex(4), nullptr);
        } else {
            // Without bones there are no soft vertices either, so even index 0 gives null and
            // callers must check.
            EXPECT_EQ(mesh->getBoneMatrices(), nullptr);
            EXPECT_EQ(mesh->getSoftVertex(0), nullptr);
        }
    }
}

TEST_F(MeshTest, SharedByNameAndUnloadedThroughTheTrackedSet)
{
    put("meshes/m.mesh", meshFile(258, 20, 4, kQuad));
    start();
    iMesh* mesh = manager->getMesh("Meshes/M.mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(manager->getMesh("meshes/m.mesh"), mesh);
    EXPECT_EQ(mesh->getUseCount(), 2);
    // Kept to compare addresses after the reload, not to be read while the mesh is unloaded.
    const uint8_t* vertices = mesh->getVertices();
    const uint16_t* indices = mesh->getIndices();

    manager->unloadAll();
    // Unloading makes the blocks unavailable but leaves the object and its counts, so a null block
    // does not mean an empty mesh.
    EXPECT_EQ(mesh->getVertices(), nullptr);
    EXPECT_EQ(mesh->getIndices(), nullptr);
    EXPECT_EQ(mesh->getVertexCount(), 4u);

    manager->reloadAll();
    // Reloading gives the same addresses as before, with the contents still in place.
    EXPECT_EQ(mesh->getVertices(), vertices);
    EXPECT_EQ(mesh->getIndices(), indices);
    EXPECT_EQ(mesh->getIndices()[5], 3);
}

TEST_F(MeshTest, IndexCountIsRoundedDownToWholeTriangles)
{
    // 7 indices: 2 triangles, 12 bytes of indices, then the signature.
    const Bytes file = meshFile(18, 24, 3, {0, 1, 2, 2, 1, 0, 1});
    // The header takes 20 bytes, the vertices 72 and the indices 12, with a signature after each
    // block: 112 in all. The header still says 7 indices, so a reader taking 14 bytes would miss
    // the last signature.
    ASSERT_EQ(file.size(), 20u + 3 * 24 + 4 + 12 + 4);
    put("meshes/seven.mesh", file);
    start();
    iMesh* mesh = manager->getMesh("meshes/seven.mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getTriangleCount(), 2u);
    // The fourth and sixth indices, both in the second triangle; the seventh was never stored.
    EXPECT_EQ(mesh->getIndices()[3], 2);
    EXPECT_EQ(mesh->getIndices()[5], 0);
}

TEST_F(MeshTest, DamagedFilesThrowTheirErrorsAndRegisterNothing)
{
    // Field offsets used below: format 4, vertex count 8, index count 12, second signature 16,
    // vertices from 20, their signature 148, indices from 152, last signature 164.
    const Bytes good = meshFile(274, 32, 4, kQuad);  // 168 bytes
    auto changed = [&good](size_t offset, uint32_t value) {
        Bytes b = good;
        std::memcpy(&b.str()[offset], &value, sizeof value);
        return b;
    };
    auto cut = [](const Bytes& from, size_t size) {
        Bytes b = from;
        b.str().resize(size);
        return b;
    };
    const Bytes skinned = meshFile(4380, 48, 3, {0, 1, 2}, 1);  // bones from offset 20 + 144 + 4 + 6 + 4
    // This comes to 178, which is not a multiple of four, because three indices take 6 bytes. The
    // count is therefore patched with memcpy.
    const size_t boneCount = 20 + 3 * 48 + 4 + 6 + 4;
    Bytes manyBones = skinned;
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(&manyBones.str()[boneCount], &huge, 4);

    struct sCase {
        const char* name;
        Bytes file;
        std::string error;  // the name of the file follows the text errors
    };
    // The file name is added to a text error, so a file failing on its signature or format is
    // named. Five vertices of 32 bytes would need 180 bytes of a 168-byte file. The patch at 160
    // changes the last two indices from 1 and 3 to 1 and 4, and 4 is out of range for four
    // vertices. Huge counts must be found too large for the file.
    const std::vector<sCase> cases {
        {"short", cut(good, 7), "text:Invalid mesh format. File:"},
        {"badsig", changed(0, 0x61726F6B), "text:Invalid mesh format. File:"},
        {"format256", changed(4, 256), "text:Undefined vertex format. Resource:"},
        {"header", cut(good, 16), "cstr:Unexpected end of source"},
        {"secondsig", changed(16, 0), "cstr:Invalid resource format"},
        {"fivevertices", changed(8, 5), "cstr:Unexpected end of source"},
        {"hugevertices", changed(8, huge), "cstr:Unexpected end of source"},
        {"vertexsig", changed(148, 1), "cstr:Invalid resource format"},
        {"hugeindices", changed(12, huge), "cstr:Unexpected end of source"},
        {"indexpastvertices", changed(160, 0x00040001), "cstr:Invalid resource format"},
        {"lastsigdropped", cut(good, 164), "cstr:Unexpected end of source"},
        {"lastsigwrong", changed(164, 7), "cstr:Invalid resource format"},
        {"hugebones", manyBones, "cstr:Unexpected end of source"},
        {"bonesigdropped", cut(skinned, skinned.size() - 4), "cstr:Unexpected end of source"},
    };
    for (const sCase& c : cases)
        put(std::string("meshes/") + c.name + ".mesh", c.file);
    put("meshes/good.mesh", good);
    start();

    ASSERT_NE(manager->getMesh("meshes/good.mesh"), nullptr);
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("meshes/") + c.name + ".mesh";
        std::string expected = c.error;
        // rfind with position 0 tests for the prefix. C string errors carry no file name and are
        // compared as they stand.
        if (expected.rfind("text:", 0) == 0)
            expected += name;
        EXPECT_EQ(errorOf(name), expected);
        // Holds for errors found late as well, such as a wrong last signature after the blocks
        // were read: nothing remains registered.
        EXPECT_EQ(manager->findResource(name), nullptr);
    }
    // A file that cannot be opened reads as zero bytes.
    EXPECT_EQ(errorOf("meshes/missing.mesh"), "text:Invalid mesh format. File:meshes/missing.mesh");
}
