// The graphics device: the virtual screen fitted to the framebuffer of each
// device preset, the constants it reads and their bad values, the reserve of
// the render buffers, and the queued path's chunks and drawing.

#include "../resource/MeshFileWriter.h"
#include "Platform.h"
#include "file/cFileManager.h"
#include "graphics/cGraphics.h"
#include "resource/cMesh.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "support/GLTestFixture.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <GLES/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using Engine::cGraphics;

namespace {

// The services the device reads from, over a constants file of the test.
struct sServices {
    // Declared first, so it is destroyed last: the temporary folders outlive every service that
    // was started over them.
    TempFolders folders;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<cGraphics> graphics;

    // sections: the XML inside <constants>.
    void start(const std::string& sections, int framebufferWidth, int framebufferHeight)
    {
        // The constants file has to be on disk before cConstants is built from its name below. No
        // constructor is handed another service, so the order of these lines is what makes each
        // one available to the next. Call start once per object: make_unique builds the new device
        // before the old one is released, and a second device throws while the first is
        // registered.
        folders.writeDocumentsFile("sys/constants.xml", "<constants>" + sections + "</constants>");
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        graphics = std::make_unique<cGraphics>(nullptr, framebufferWidth, framebufferHeight);
    }
    // The device goes first and the file manager last. Spelling the order out matters because
    // plain reverse member order would release the constants before the resource manager.
    ~sServices()
    {
        graphics.reset();
        resources.reset();
        constants.reset();
        files.reset();
    }
};

// The attributes are pasted in unescaped, so callers write their own quotes; an empty string gives
// a graphics element with no attributes.
std::string graphicsSection(const std::string& attributes) { return "<graphics " + attributes + "/>"; }

// Corners run in a zigzag, with y growing downwards: quadAt(10, 10, 40, 40) gives (10,10),
// (50,10), (10,50), (50,50). The colour is 0xAARRGGBB, unlike the mesh instance colour further
// down, which has red in the low byte.
Engine::sQuad quadAt(float x, float y, float w, float h, uint32_t argb = 0xFFFFFFFFu)
{
    Engine::sQuad quad;
    const float xs[4] = {x, x + w, x, x + w};
    const float ys[4] = {y, y, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        quad.corners[i].x = xs[i];
        quad.corners[i].y = ys[i];
        quad.corners[i].color = argb;
    }
    return quad;
}

} // namespace

// The height of 320 is what gets fitted and the width follows from the framebuffer, so the
// configured 480 has no say here. A 2208 x 1242 framebuffer gives scale 1242 / 320 = 3.88125 and
// width 2208 * 320 / 1242 = 568.9, cut to 568 rather than rounded.
TEST(GraphicsDevice, FitsTheVirtualScreenAcrossTheDevicePresets)
{
    struct Case {
        const char* preset;
        float scale;
        int width, height;
    } cases[] = {
        {"iphone4", 2.0f, 480, 320},
        {"iphone5", 2.0f, 568, 320},
        {"iphone6plus", 3.88125f, 568, 320},
        {"ipad", 2.4f, 426, 320},
        {"ipad-retina", 4.8f, 426, 320},
    };
    // Ties the table to the preset list: adding a preset fails here until it gets a row of its
    // own.
    ASSERT_EQ(Platform::getDevicePresets().size(), std::size(cases));
    for (const Case& c : cases) {
        Platform::sDeviceInfo device;
        ASSERT_TRUE(Platform::findDevicePreset(c.preset, device)) << c.preset;
        // The game is landscape; a portrait framebuffer fits the same way.
        const int longer = std::max(device.modeWidth, device.modeHeight);
        const int shorter = std::min(device.modeWidth, device.modeHeight);
        for (bool landscape : {true, false}) {
            SCOPED_TRACE(std::string(c.preset) + (landscape ? " landscape" : " portrait"));
            // Must live inside the loop: its destructor unregisters the device, and without that
            // the next pass could not create one.
            sServices services;
            services.start(graphicsSection("width=\"480\" height=\"320\""), landscape ? longer : shorter,
                           landscape ? shorter : longer);
            EXPECT_FLOAT_EQ(services.graphics->getScale(), c.scale);
            EXPECT_EQ(services.graphics->getWidth(), c.width);
            EXPECT_EQ(services.graphics->getHeight(), c.height);
        }
    }
}

// The sides come out exact where float division would lose a pixel
// (2208 / (1242 / 480) is 479.99... in floats).
TEST(GraphicsDevice, FittedSidesAreExact)
{
    // The expected width is framebufferWidth * height / framebufferHeight with the fraction
    // dropped: 2208 * 480 / 1242 = 853.3 gives 853, and 1136 * 768 / 640 = 1363.2 gives 1363. The
    // 1136 x 640 row also has a virtual height above the real one, so its scale falls below 1.
    struct Case {
        int framebufferWidth, framebufferHeight, height;
        int width;
    } cases[] = {
        {2208, 1242, 480, 853},
        {2208, 1242, 768, 1365},
        {1136, 640, 768, 1363},
        {1024, 768, 768, 1024},
        {2048, 1536, 640, 853},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.framebufferWidth) + "x" + std::to_string(c.framebufferHeight) + " height " +
                     std::to_string(c.height));
        sServices services;
        services.start(graphicsSection("width=\"480\" height=\"" + std::to_string(c.height) + "\""),
                       c.framebufferWidth, c.framebufferHeight);
        EXPECT_EQ(services.graphics->getHeight(), c.height);
        EXPECT_EQ(services.graphics->getWidth(), c.width);
        EXPECT_FLOAT_EQ(services.graphics->getScale(), float(c.framebufferHeight) / float(c.height));
    }
}

TEST(GraphicsDevice, WithoutAViewTheConfiguredSizeIsTheFramebuffer)
{
    sServices services;
    // A framebuffer of 0 x 0 is the case where the configured width does count, since there is no
    // aspect ratio to derive it from.
    services.start(graphicsSection("width=\"1024\" height=\"768\""), 0, 0);
    EXPECT_FLOAT_EQ(services.graphics->getScale(), 1.0f);
    EXPECT_EQ(services.graphics->getWidth(), 1024);
    EXPECT_EQ(services.graphics->getHeight(), 768);
    // The right and bottom edges are exclusive: they equal the size, not the last pixel at 1023
    // and 767.
    Engine::cRect viewport;
    services.graphics->getViewport(viewport);
    EXPECT_EQ(viewport.left, 0);
    EXPECT_EQ(viewport.top, 0);
    EXPECT_EQ(viewport.right, 1024);
    EXPECT_EQ(viewport.bottom, 768);
}

// A missing or non-positive height would divide by zero: the initial
// 480 x 320 at scale 1 stays, with a warning.
TEST(GraphicsDevice, UnusableHeightKeepsTheInitialSize)
{
    // Four of these cases carry a width of 1024, yet 480 is expected each time: an unusable height
    // discards the configured width as well, so the initial pair stays together.
    const char* cases[] = {"", "width=\"1024\"", "width=\"1024\" height=\"0\"", "width=\"1024\" height=\"-320\"",
                           "width=\"1024\" height=\"tall\""};
    for (const char* attributes : cases) {
        SCOPED_TRACE(attributes);
        // A new capture for each pass, so a warning logged by an earlier case cannot satisfy this
        // one. It is declared before the services and therefore outlives them.
        LogCapture log;
        sServices services;
        services.start(graphicsSection(attributes), 1136, 640);
        EXPECT_EQ(services.graphics->getWidth(), 480);
        EXPECT_EQ(services.graphics->getHeight(), 320);
        EXPECT_FLOAT_EQ(services.graphics->getScale(), 1.0f);
        EXPECT_TRUE(log.contains("(WW) graphics: \"height\" constant missing or not positive")) << log.text();
    }
    // No constants section at all behaves the same.
    LogCapture log;
    sServices services;
    services.start("", 1136, 640);
    EXPECT_EQ(services.graphics->getWidth(), 480);
    EXPECT_TRUE(log.contains("(WW) graphics:"));
}

TEST(GraphicsDevice, ConstantsAndSingletons)
{
    LogCapture log;
    sServices services;
    // The back colour is hexadecimal RRGGBB without alpha, which is why alpha is expected to be 1.
    // Lights are read by the index in the attribute name, and each of the two sets different
    // attributes.
    services.start(graphicsSection("width=\"480\" height=\"320\" show_fps=\"1\" back_color=\"203040\"") +
                       "<lights count=\"2\" light_0_type=\"3\" light_0_diffuse=\"ff0000\" light_0_position=\"1,2,3\" "
                       "light_1_range=\"7.5\" light_1_phi=\"0.25\"/>",
                   960, 640);
    cGraphics& g = *services.graphics;
    // The device registers itself under both interfaces; the comparison converts its address to
    // the matching base pointer.
    EXPECT_EQ(Engine::iGraphics::m_this, &g);
    EXPECT_EQ(Engine::iGraphResourceCreator::m_this, &g);
    EXPECT_NEAR(g.getBackColor().red, 0x20 / 255.0f, 1e-4);
    EXPECT_NEAR(g.getBackColor().blue, 0x40 / 255.0f, 1e-4);
    EXPECT_EQ(g.getBackColor().alpha, 1.0f);
    ASSERT_EQ(g.getLights().size(), 2u);
    EXPECT_EQ(g.getLights()[0].type, 3u);
    EXPECT_EQ(g.getLights()[0].diffuse.red, 1.0f);
    EXPECT_EQ(g.getLights()[0].position[2], 3.0f);
    EXPECT_EQ(g.getLights()[1].range, 7.5f);
    EXPECT_EQ(g.getLights()[1].phi, 0.25f);

    // "show_fps" switches the overlay on; the toggle switches it off.
    EXPECT_TRUE(log.contains("(II) Developer mode has been enabled"));
    g.toggleDeveloperMode();
    EXPECT_TRUE(log.contains("(II) Developer mode has been disabled"));

    // A second device is refused and leaves the first registered.
    try {
        // The exception is a bare C string, so only a handler for const char* catches it; one for
        // std::exception would not.
        cGraphics second(nullptr, 960, 640);
        ADD_FAILURE() << "a second device was made";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Object already exist.");
    }
    // When a constructor throws, the destructors of its finished base classes still run. They must
    // not clear a registration that belongs to the first device.
    EXPECT_EQ(Engine::iGraphics::m_this, &g);

    // The scale here is 640 / 320 = 2, yet the point comes back unchanged: this call neither
    // divides by the scale nor clamps negative coordinates.
    Engine::cPoint out;
    g.screenToVirtual(Engine::cPoint(7, -3), out);
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, -3);

    // Released early to see both registrations cleared. From here on g refers to a destroyed
    // object; the reset in the sServices destructor then finds an empty pointer and does nothing.
    services.graphics.reset();
    EXPECT_EQ(Engine::iGraphics::m_this, nullptr);
    EXPECT_EQ(Engine::iGraphResourceCreator::m_this, nullptr);
}

TEST(GraphicsDevice, LightCountIsCapped)
{
    LogCapture log;
    sServices services;
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so its exact appearance in the
    // warning also shows that the count is not read as a signed int.
    services.start(graphicsSection("width=\"480\" height=\"320\"") + "<lights count=\"4000000000\"/>", 960, 640);
    EXPECT_EQ(services.graphics->getLights().size(), 8u);
    EXPECT_TRUE(log.contains("(WW) graphics: 4000000000 lights configured, 8 read")) << log.text();
}

// 4 vertices per sprite addressed by 16-bit indices: at most 16384 sprites.
TEST(GraphicsDevice, ReserveSpriteCountIsCapped)
{
    // Sprite 16384 uses vertices 65532 to 65535, the last ones a 16-bit index can reach; one more
    // would need index 65536. The rows sit on both sides of that limit, and the final row is the
    // largest 32-bit count.
    struct Case {
        const char* attribute;
        uint32_t count;
        bool warned;
    } cases[] = {
        {"", 0, false},   // read with a default of 0
        {"reserve_sprite_count=\"1024\"", 1024, false},
        {"reserve_sprite_count=\"16384\"", 16384, false},
        {"reserve_sprite_count=\"16385\"", 16384, true},
        {"reserve_sprite_count=\"4294967295\"", 16384, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        LogCapture log;
        sServices services;
        services.start(graphicsSection(std::string("width=\"480\" height=\"320\" ") + c.attribute), 960, 640);
        EXPECT_EQ(services.graphics->getReserveSpriteCount(), c.count);
        EXPECT_EQ(log.contains("(WW) graphics: reserve sprite count"), c.warned) << log.text();
    }
    sServices services;
    services.start(graphicsSection("width=\"480\" height=\"320\""), 960, 640);
    // The setter applies the same cap as the constant, so code that bypasses the constants file
    // cannot exceed it either.
    services.graphics->setReserveSpriteCount(70000);
    EXPECT_EQ(services.graphics->getReserveSpriteCount(), 16384u);
}

namespace {

class QueuedPathTest : public GLTestFixture {
protected:
    sServices services;

    void SetUp() override
    {
        m_width = 160;
        m_height = 120;
        GLTestFixture::SetUp();
        // The virtual height equals the framebuffer height, so the scale is 1 and one virtual unit
        // is one pixel. The pixel checks depend on this. The reserve of 8 is kept small so that a
        // test can fill it.
        services.start(graphicsSection("width=\"160\" height=\"120\" reserve_sprite_count=\"8\" back_color=\"203040\""),
                       m_width, m_height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom is the height and top is 0, which puts the origin in the upper left corner with y
        // pointing down, as quadAt lays out its corners.
        glOrthof(0, static_cast<float>(m_width), static_cast<float>(m_height), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override
    {
        GLTestFixture::TearDown();
        services.graphics.reset();
    }
    cGraphics& device() { return *services.graphics; }
};

} // namespace

TEST_F(QueuedPathTest, QuadsShareChunksWhileTheirStateMatches)
{
    cGraphics& g = device();
    // Outside a scene nothing is queued.
    g.drawSprite(quadAt(10, 10, 10, 10), static_cast<Engine::cTexture*>(nullptr), 0);
    EXPECT_EQ(g.getQueuedSprites(), 0u);

    g.beginScene();
    // Wholly outside the virtual screen: right, left, below, above.
    for (const auto& quad : {quadAt(160, 10, 10, 10), quadAt(-11, 10, 10, 10), quadAt(10, 120, 10, 10),
                             quadAt(10, -10.5f, 10, 10)})
        g.drawSprite(quad, static_cast<Engine::cTexture*>(nullptr), 0);
    // The quads at x = 160 and y = 120 merely touch the edge and still count as outside. The other
    // two end at -11 + 10 = -1 and -10.5 + 10 = -0.5.
    EXPECT_EQ(g.getQueuedSprites(), 0u);
    EXPECT_EQ(g.getCurrentChunk().vertices, 0u);

    // Spans 155 to 165 and 115 to 125, across the lower right corner. A quad that is partly
    // visible is queued whole, with all its vertices.
    Engine::sQuad partly = quadAt(155, 115, 10, 10);
    g.drawSprite(partly, static_cast<Engine::cTexture*>(nullptr), 0);
    g.drawSprite(quadAt(0, 0, 10, 10), static_cast<Engine::cTexture*>(nullptr), 0);
    EXPECT_EQ(g.getQueuedSprites(), 2u);
    EXPECT_EQ(g.getCurrentChunk().triangles, 4u);
    g.drawSprite(quadAt(0, 0, 10, 10), static_cast<Engine::cTexture*>(nullptr), Engine::RF_OPAQUE);
    Engine::sQuad extra = quadAt(0, 0, 10, 10);
    // A different extra value is enough to open a new chunk, even though texture and flags match
    // the quad before.
    extra.extra = 5;
    g.drawSprite(extra, static_cast<Engine::cTexture*>(nullptr), Engine::RF_OPAQUE);
    // The reserve of 8 sprites takes 7: the eighth would reach the capacity.
    for (int i = 0; i < 5; ++i)
        g.drawSprite(extra, static_cast<Engine::cTexture*>(nullptr), Engine::RF_OPAQUE);
    // Nine visible quads were submitted: two plain, one opaque and six with the extra value. The
    // last two are dropped, which leaves four in the third chunk.
    EXPECT_EQ(g.getQueuedSprites(), 7u);
    g.endScene();

    const auto& chunks = g.getChunks();
    // The chunks stay readable after endScene. Each quad takes 4 vertices and 6 indices, so two
    // quads put the second chunk at vertex 8 and index 12, and its single quad puts the third at
    // vertex 12.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].vertices, 8u);
    EXPECT_EQ(chunks[0].firstIndex, 0u);
    EXPECT_EQ(chunks[1].flags, static_cast<uint32_t>(Engine::RF_OPAQUE));
    EXPECT_EQ(chunks[1].vertexBase, 8u);
    EXPECT_EQ(chunks[1].firstIndex, 12u);
    EXPECT_EQ(chunks[2].extra, 5u);
    EXPECT_EQ(chunks[2].triangles, 8u);
    EXPECT_EQ(chunks[2].vertexBase, 12u);
    m_savePng = false;
}

// Blending, the opaque switch and stencil masking as the flags ask.
TEST_F(QueuedPathTest, FlagsDrawWithStencilAndBlending)
{
    cGraphics& g = device();
    const sRGBA back{0x20, 0x30, 0x40, 255};
    g.beginScene();
    // Red written into the stencil (and drawn), then green only inside it.
    g.drawSprite(quadAt(10, 10, 40, 40, 0xFFFF0000u), static_cast<Engine::cTexture*>(nullptr), Engine::RF_STENCIL_WRITE);
    // Has to follow the mask quad, because the stencil test reads what that one wrote. It covers
    // more than the mask on all sides, so any leak shows up as green around it.
    g.drawSprite(quadAt(0, 0, 60, 100, 0xFF00FF00u), static_cast<Engine::cTexture*>(nullptr), Engine::RF_STENCIL_TEST);
    // Opaque: drawn even with alpha 0 (which it writes).
    g.drawSprite(quadAt(100, 0, 40, 40, 0x00FF00FFu), static_cast<Engine::cTexture*>(nullptr), Engine::RF_OPAQUE);
    // Multiplying: source x destination + destination x source alpha.
    g.drawSprite(quadAt(100, 60, 40, 40, 0xFF808080u), static_cast<Engine::cTexture*>(nullptr), Engine::RF_MULTIPLY);
    g.endScene();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Inside the green quad but below the mask, which ends at y = 50.
    EXPECT_TRUE(nearColor(pixel(5, 80), back)) << pixel(5, 80);
    EXPECT_TRUE(nearColor(pixel(30, 30), sRGBA{0, 255, 0, 255})) << pixel(30, 30);
    EXPECT_TRUE(nearColor(pixel(5, 5), back)) << pixel(5, 5);      // green outside the mask
    EXPECT_TRUE(nearColor(pixel(55, 30), back)) << pixel(55, 30);
    EXPECT_TRUE(nearColor(pixel(120, 20), sRGBA{255, 0, 255, 0})) << pixel(120, 20);
    // The grey source is about 0.5 with alpha 1, so each channel ends at 1.5 times the background:
    // 0x20 becomes 16 + 32 = 48 = 0x30, and 0x40 becomes 32 + 64 = 96 = 0x60. The wider tolerance
    // leaves room for rounding.
    EXPECT_TRUE(nearColor(pixel(120, 80), sRGBA{0x30, 0x48, 0x60, 255}, 3)) << pixel(120, 80);
    savePng(".first");

    // The next frame clears the stencil it wrote: the masked quad draws nothing.
    g.beginScene();
    g.drawSprite(quadAt(0, 0, 60, 100, 0xFF00FF00u), static_cast<Engine::cTexture*>(nullptr), Engine::RF_STENCIL_TEST);
    g.endScene();
    // This pixel was green at the end of the first frame, so finding the background here shows
    // that the colour was cleared along with the stencil.
    EXPECT_TRUE(nearColor(pixel(30, 30), back)) << pixel(30, 30);
}

// A mesh instance is transformed by its matrix (row vectors, translation in
// the fourth row) into a chunk of its own.
TEST_F(QueuedPathTest, MeshesAreTransformedIntoTheirOwnChunk)
{
    meshtest::Bytes file;
    // The header gives the format, then 4 vertices and 6 indices. These counts must agree with
    // what is written below: five floats per corner (x, y, z = 0, then the corner again) and six
    // 16-bit indices.
    file.sig().u32(Engine::MESH_FORMAT_PT).u32(4).u32(6).sig();
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : corners)
        file.f32(c[0]).f32(c[1]).f32(0).f32(c[0]).f32(c[1]);
    // Two triangles sharing the diagonal from corner 1 to corner 2, both wound the same way.
    file.sig().u16(0).u16(1).u16(2).u16(1).u16(3).u16(2).sig();
    std::unique_ptr<Engine::iMesh> mesh(Engine::createMesh("quad.mesh", file.data(), file.size()));
    ASSERT_EQ(mesh->getVertexCount(), 4u);

    Engine::sMeshInstance instance;
    // The instance holds a plain pointer, and the chunk in turn keeps the address of the instance,
    // so both objects must stay alive until the chunk checks are done.
    instance.mesh = mesh.get();
    instance.color = 0xFF0000FFu;   // red, 0xAABBGGRR
    // Scales by 20 x 30 and moves by (30, 40), so the unit square lands on x 30 to 50 and y 40 to
    // 70: corner (1,1) goes to (20 + 30, 30 + 40) = (50, 70).
    instance.transform.m[0] = 20;
    instance.transform.m[5] = 30;
    instance.transform.m[12] = 30;
    instance.transform.m[13] = 40;

    cGraphics& g = device();
    g.beginScene();
    g.drawSprite(quadAt(0, 0, 10, 10, 0xFF00FF00u), static_cast<Engine::cTexture*>(nullptr), 0);
    g.drawMesh(instance, 0);
    g.drawSprite(quadAt(0, 100, 10, 10, 0xFF00FF00u), static_cast<Engine::cTexture*>(nullptr), 0);
    g.endScene();

    // The sprite queued before the mesh keeps its chunk; the one after it,
    // with the same state, joins the mesh's chunk.
    const auto& chunks = g.getChunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].mesh, nullptr);
    EXPECT_EQ(chunks[0].triangles, 2u);
    // The chunk still names the mesh instance after a sprite has joined it, so a set mesh pointer
    // does not mean that all its vertices come from the mesh: 4 of the 8 belong to the sprite.
    EXPECT_EQ(chunks[1].mesh, &instance);
    EXPECT_EQ(chunks[1].vertexBase, 4u);
    EXPECT_EQ(chunks[1].firstIndex, 6u);
    EXPECT_EQ(chunks[1].triangles, 4u);
    EXPECT_EQ(chunks[1].vertices, 8u);
    EXPECT_TRUE(nearColor(pixel(40, 55), sRGBA{255, 0, 0, 255})) << pixel(40, 55);
    EXPECT_TRUE(nearColor(pixel(25, 55), sRGBA{0x20, 0x30, 0x40, 255})) << pixel(25, 55);
    EXPECT_TRUE(nearColor(pixel(40, 75), sRGBA{0x20, 0x30, 0x40, 255})) << pixel(40, 75);
    // The sprite shares the mesh's chunk but appears at its own position, so the matrix applies to
    // the mesh vertices alone. Under that matrix its x would start at 30.
    EXPECT_TRUE(nearColor(pixel(5, 105), sRGBA{0, 255, 0, 255})) << pixel(5, 105);
}
