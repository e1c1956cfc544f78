// Shader sources through the resource manager: the source bytes, and the
// handle made and released through the device's creation interface.

#include "file/cFileManager.h"
#include "iGraphics.h"
#include "resource/cResourceManager.h"
#include "resource/cShader.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Engine::cShader;

namespace {

// The creation side of a device that makes real shader handles, which the
// engine's GL ES 1.x device does not.
class ShaderMaker : public Engine::iGraphResourceCreator {
public:
    bool createTexture(const void*, uint32_t, uint32_t& glName, int, Engine::sTexInfo&) override
    {
        glName = 0;
        return false;
    }
    void createShader(const void* bytes, uint32_t size, uint32_t& handle) override
    {
        sources.emplace_back(static_cast<const char*>(bytes), size);
        handle = ++m_last;
    }
    void releaseShader(uint32_t handle) override { released.push_back(handle); }

    std::vector<std::string> sources;
    std::vector<uint32_t> released;

private:
    uint32_t m_last = 40;
};

class ShaderTest : public ::testing::Test {
protected:
    TempFolders folders;
    ShaderMaker maker;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> manager;

    ~ShaderTest() override
    {
        manager.reset();
        files.reset();
    }

    void start()
    {
        files = std::make_unique<Engine::cFileManager>("", "pack");
        manager = std::make_unique<Engine::cResourceManager>();
        cShader::registerWithResourceManager();
    }
};

} // namespace

TEST_F(ShaderTest, SourceIsReadAndTheHandleFollowsUnloadAndReload)
{
    const std::string source = std::string("attribute vec4 p;\0void main() {}\n", 34);
    folders.writeDocumentsFile("shaders/flat.vsh", source);
    start();

    cShader* shader = manager->getShader("Shaders/Flat.vsh");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getType(), Engine::iResource::RT_SHADER);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shader->getSource()), shader->getSourceSize()), source);
    EXPECT_EQ(maker.sources, std::vector<std::string> {source});
    EXPECT_EQ(shader->getHandle(), 41u);

    // The shader is tracked, so the manager's unload and reload reach it.
    manager->unloadAll();
    EXPECT_EQ(maker.released, std::vector<uint32_t> {41});
    EXPECT_EQ(shader->getHandle(), 0u);
    manager->reloadAll();
    EXPECT_EQ(shader->getHandle(), 42u);
    EXPECT_EQ(maker.sources.size(), 2u);

    // The last release deletes it and gives its handle back.
    manager->release("shaders/flat.vsh");
    EXPECT_EQ(maker.released, (std::vector<uint32_t> {41, 42}));
    EXPECT_EQ(manager->findResource("shaders/flat.vsh"), nullptr);
}

TEST_F(ShaderTest, MissingFileGivesAnEmptySource)
{
    start();
    cShader* shader = manager->getShader("shaders/none.vsh");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getSourceSize(), 0u);
    EXPECT_EQ(maker.sources, std::vector<std::string> {std::string()});
}
