// The dialog base over the game's test layout and small inline layouts:
// scripted taps on the standard buttons, the back request, the static
// decorations' ids, centring, hidden and unloaded dialogs, and a headless
// render of the test dialog with its right button normal and pressed.
#include "src/system/FontFixture.h"
#include "src/system/TouchScript.h"

#include "shell/cApp.h"
#include "game/cGame.h"
#include "game/world/cPanZoom.h"
#include "system/dialogs/cDialog.h"
#include "system/drawing/gfxRenderer.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"
#include "system/widgets/guiTiledImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Exposes the stored result and the position to the tests.
class TestDialog : public cDialog {
public:
    using cDialog::cDialog;
    int result() const { return m_result; }
    Engine::cVector2 position() const { return m_position; }
};

// A widget covering a rectangle (in dialog units, moved by the offset) that
// records what the widget list tells it; completeOnPress answers a click on
// the press edge.
class Probe : public guiObject {
public:
    Probe(int id, float x, float y, float w, float h, bool completeOnPress = false)
        : guiObject(id), m_x(x), m_y(y), m_w(w), m_h(h), m_completeOnPress(completeOnPress)
    {
    }
    void draw() override {}
    int update(float) override
    {
        ++updates;
        return m_id;
    }
    bool hitTest(const Engine::cVector2& p) override
    {
        const float x = m_x + m_offset.x;
        const float y = m_y + m_offset.y;
        return x <= p.x && p.x < x + m_w && y <= p.y && p.y < y + m_h;
    }
    int onClick(bool down) override
    {
        down ? ++presses : ++releases;
        return down && m_completeOnPress ? 1 : 0;
    }
    void onMove(const Engine::cVector2&) override { ++moves; }
    Engine::cVector2 getPosition() override { return Engine::cVector2(m_x, m_y); }
    void setPosition(const Engine::cVector2& p) override
    {
        m_x = p.x;
        m_y = p.y;
    }
    void reloadTextures() override {}

    int updates = 0, presses = 0, releases = 0, moves = 0;

private:
    float m_x, m_y, m_w, m_h;
    bool m_completeOnPress;
};

struct Calls {
    std::vector<void*> left;
    std::vector<void*> right;
};
Calls g_calls;
void onLeft(void* data) { g_calls.left.push_back(data); }
void onRight(void* data) { g_calls.right.push_back(data); }

int g_leftWord = 11;
int g_rightWord = 22;

// Button element text: a 100 x 40 button at (x, y) of the dialog atlas.
std::string button(const char* tag, int x, int y)
{
    const std::string at = std::to_string(x) + "," + std::to_string(y);
    return std::string("<") + tag + "><button><out texture=\"dialog/button_out\" rect=\"128,0,100,40\" position=\"" +
           at + "\"/></button></" + tag + ">";
}

class DialogTest : public DrawingFixture {
protected:
    // The test dialog: 320 x 208, centred on the 480 x 320 screen at (80, 56).
    static constexpr float kLeft = 80, kTop = 56;
    // The buttons: 120 x 40 at (28, 148) and (172, 148) of the dialog.
    static constexpr float kLeftX = kLeft + 28, kRightX = kLeft + 172, kButtonY = kTop + 148;

    void SetUp() override
    {
        m_width = 480;
        m_height = 320;
        m_savePng = false;
        const std::string pack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/";
        for (const char* name : {"atlases.xml", "atlases/sprites.png", "atlases/sprites_map.xml", "atlases/dialog.png",
                                 "atlases/dialog_map.xml", "dialogs/test_dialog.xml"})
            m_files[name] = readWholeFile(pack + name);
        DrawingFixture::SetUp();
        touch = std::make_unique<TouchScript>(m_width, m_height);
        g_calls = Calls();
        cApp::m_backRequest = false;
        cApp::m_game = nullptr;
        m_beforeStop = [this] {
            dialog.reset();
            later.reset();
        };
    }

    void TearDown() override
    {
        cApp::m_backRequest = false;
        cApp::m_game = nullptr;
        DrawingFixture::TearDown();
        touch.reset();
    }

    TestDialog& open(const char* path = "dialogs/test_dialog.xml")
    {
        dialog = std::make_unique<TestDialog>(path);
        dialog->setLeftButtonCallback(onLeft, &g_leftWord);
        dialog->setRightButtonCallback(onRight, &g_rightWord);
        dialog->show(true);
        return *dialog;
    }

    TestDialog& openText(const std::string& layout)
    {
        auto xml = parse(layout);
        dialog = std::make_unique<TestDialog>(xml.get());
        dialog->setLeftButtonCallback(onLeft, &g_leftWord);
        dialog->setRightButtonCallback(onRight, &g_rightWord);
        dialog->show(true);
        return *dialog;
    }

    // One frame: frame start, then the dialog; answers processInput.
    bool step(float dt = 1.0f / 60)
    {
        touch->frame();
        return dialog->processInput(dt);
    }

    // The frame in the cleared game colour, the dialog drawn over it.
    void render()
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        ASSERT_TRUE(renderer->beginScene());
        renderer->setProjection(Engine::cVector2(0, 0),
                                Engine::cVector2(static_cast<float>(m_width), static_cast<float>(m_height)));
        renderer->clear(cApp::kClearColor[0], cApp::kClearColor[1], cApp::kClearColor[2], cApp::kClearColor[3]);
        dialog->draw();
        renderer->endScene();
    }

    std::unique_ptr<TouchScript> touch;
    std::unique_ptr<TestDialog> dialog;
    std::unique_ptr<guiManager> later;
};

TEST_F(DialogTest, TheTestLayoutBuildsItsDecorationsAndButtons)
{
    TestDialog& d = open();
    // Static children in tag order: frame, message, title.
    EXPECT_NE(dynamic_cast<guiTiledImage*>(d.getObject(3)), nullptr);
    EXPECT_NE(dynamic_cast<guiText*>(d.getObject(4)), nullptr);
    EXPECT_NE(dynamic_cast<guiText*>(d.getObject(5)), nullptr);
    EXPECT_NE(dynamic_cast<guiButtonEx*>(d.getObject(1)), nullptr);
    EXPECT_NE(dynamic_cast<guiButtonEx*>(d.getObject(2)), nullptr);
    EXPECT_EQ(d.getObject(6), nullptr);
    EXPECT_EQ(d.position().x, kLeft);
    EXPECT_EQ(d.position().y, kTop);
}

TEST_F(DialogTest, ATapOnTheRightButtonGivesTwoOnTheReleaseAndRunsItsCallback)
{
    TestDialog& d = open();
    cPanZoom camera;
    cGame game;
    game.m_camera = &camera;
    cApp::m_game = &game;
    camera.m_tapCount = 1;

    touch->press({kRightX + 60, kButtonY + 20});
    EXPECT_FALSE(step());
    EXPECT_EQ(d.result(), 0);
    EXPECT_FALSE(cApp::isTouchConsumed(0)) << "the press frame produces no result";
    EXPECT_EQ(camera.m_tapCount, 1);
    EXPECT_TRUE(g_calls.right.empty());

    touch->release();
    EXPECT_TRUE(step());
    EXPECT_EQ(d.result(), 2);
    EXPECT_TRUE(cApp::isTouchConsumed(0));
    EXPECT_EQ(camera.m_tapCount, 0);
    ASSERT_EQ(g_calls.right.size(), 1u);
    EXPECT_EQ(g_calls.right[0], &g_rightWord);
    EXPECT_TRUE(g_calls.left.empty());

    // The next idle frame has no result and runs nothing.
    EXPECT_FALSE(step());
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(g_calls.right.size(), 1u);
}

TEST_F(DialogTest, ATapOnTheLeftButtonGivesOneAndRunsOnlyTheLeftCallback)
{
    TestDialog& d = open();
    touch->press({kLeftX + 10, kButtonY + 5});
    step();
    touch->release();
    EXPECT_TRUE(step());
    EXPECT_EQ(d.result(), 1);
    EXPECT_TRUE(cApp::isTouchConsumed(0));
    ASSERT_EQ(g_calls.left.size(), 1u);
    EXPECT_EQ(g_calls.left[0], &g_leftWord);
    EXPECT_TRUE(g_calls.right.empty());

    // Without callbacks the click still counts.
    d.setLeftButtonCallback(nullptr, nullptr);
    touch->press({kLeftX + 10, kButtonY + 5});
    step();
    touch->release();
    EXPECT_TRUE(step());
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(g_calls.left.size(), 1u);
}

TEST_F(DialogTest, TheTapCounterIsResetOnlyWhereTheLevelAndItsCameraExist)
{
    struct Case {
        bool game;
        bool camera;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.game) + std::to_string(c.camera));
        cPanZoom camera;
        camera.m_tapCount = 3;
        cGame game;
        game.m_camera = c.camera ? &camera : nullptr;
        cApp::m_game = c.game ? &game : nullptr;
        open();
        touch->press({kRightX + 5, kButtonY + 5});
        step();
        touch->release();
        EXPECT_TRUE(step());
        EXPECT_EQ(camera.m_tapCount, c.camera ? 0 : 3);
        cApp::m_game = nullptr;
    }
}

TEST_F(DialogTest, ADialogResultHidesPointerZeroFromLayersUpdatedAfterIt)
{
    // A finger held on a widget of a later layer while the dialog produces a
    // result (the back request): the later layer sees no touch that frame.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "back request" : "no result");
        open();
        later = std::make_unique<guiManager>();
        auto* probe = new Probe(7, 0, 0, 60, 40);
        later->addObject(probe);
        touch->press({10, 10});   // outside the dialog
        cApp::m_backRequest = back;
        EXPECT_EQ(step(), back);
        later->processInput(1.0f / 60);
        EXPECT_EQ(cApp::isTouchDown(0), !back);
        EXPECT_EQ(probe->presses, back ? 0 : 1);
        EXPECT_EQ(probe->moves, back ? 0 : 1);
        EXPECT_EQ(probe->updates, 1) << "every widget is still updated";
        touch->release();
        step();
        later.reset();
    }
}

TEST_F(DialogTest, ASubclassWidgetGivesItsOwnIdWithoutCallbacks)
{
    TestDialog& d = open();
    // A button of the subclass, and a widget that completes on the press.
    auto xml = parse(button("extra", 10, 10));
    d.addObject(new guiButtonEx(101, xml.get()));
    d.addObject(new Probe(102, 200, 20, 40, 40, true));

    touch->press({kLeft + 20, kTop + 20});
    EXPECT_FALSE(step());
    touch->release();
    EXPECT_TRUE(step());
    EXPECT_EQ(d.result(), 101);

    touch->press({kLeft + 210, kTop + 30});
    EXPECT_TRUE(step()) << "a click completed on the press edge";
    EXPECT_EQ(d.result(), 102);
    EXPECT_TRUE(cApp::isTouchConsumed(0));
    EXPECT_TRUE(g_calls.left.empty());
    EXPECT_TRUE(g_calls.right.empty());
}

TEST_F(DialogTest, TheBackRequestActsAsTheRightButtonOnlyWithBothButtons)
{
    struct Case {
        const char* name;
        bool left, right;
    };
    for (const Case c : {Case{"both", true, true}, Case{"right only", false, true}, Case{"left only", true, false},
                         Case{"none", false, false}}) {
        SCOPED_TRACE(c.name);
        g_calls = Calls();
        std::string layout = "<dialog>";
        if (c.left)
            layout += button("btnleft", 0, 0);
        if (c.right)
            layout += button("btnright", 200, 0);
        layout += "</dialog>";
        TestDialog& d = openText(layout);
        const bool both = c.left && c.right;

        touch->frame();
        cApp::m_backRequest = true;
        EXPECT_EQ(d.processInput(1.0f / 60), both);
        EXPECT_EQ(d.result(), both ? 2 : 0);
        EXPECT_EQ(cApp::m_backRequest, !both) << "the request stays for other layers";
        EXPECT_EQ(cApp::isTouchConsumed(0), both);
        EXPECT_EQ(g_calls.right.size(), both ? 1u : 0u);
        EXPECT_TRUE(g_calls.left.empty());
        cApp::m_backRequest = false;
    }
}

TEST_F(DialogTest, StaticDecorationsTakeIdsFromThreeInChildOrder)
{
    // Children are ordered by tag: "a_image", "b_text", "c_frame" whatever
    // the order they were written in.
    TestDialog& d = openText(
        "<dialog><static>"
        "<c_frame texture=\"dialog/panel\" rect=\"0,0,48,48\" tile_size=\"16,16\" extents=\"96,96\"/>"
        "<a_image texture=\"dialog/panel\" rect=\"0,0,48,48\"/>"
        "<b_text texture=\"fonts/sans16.png\" font=\"fonts/sans16.fnt\" localized=\"0\" string=\"Hi\"/>"
        "</static></dialog>");
    guiObject* image = d.getObject(3);
    EXPECT_NE(dynamic_cast<guiImage*>(image), nullptr);
    EXPECT_EQ(dynamic_cast<guiTiledImage*>(image), nullptr);
    EXPECT_NE(dynamic_cast<guiText*>(d.getObject(4)), nullptr);
    EXPECT_NE(dynamic_cast<guiTiledImage*>(d.getObject(5)), nullptr);
    EXPECT_EQ(d.getObject(1), nullptr);
    EXPECT_EQ(d.getObject(2), nullptr);
}

TEST_F(DialogTest, AutocentreUsesTheIntegerHalvesOfTheFreeScreen)
{
    struct Case {
        int screenW, screenH;
        const char* box;
        const char* offset;
        float x, y;
    };
    const Case cases[] = {
        {480, 320, "300,200", "0,0", 90, 60},
        {480, 320, "300,200", "5,-3", 95, 57},
        {481, 321, "300,200", "0,0", 90, 60},     // halves rounded toward zero
        {200, 100, "300,201", "0,0", -50, -50},   // a box wider than the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + " " + c.box + " " + c.offset);
        screenWidth = c.screenW;
        screenHeight = c.screenH;
        TestDialog& d = openText(std::string("<dialog autocenter=\"1\" bounding_box=\"") + c.box + "\" offset=\"" +
                                 c.offset + "\">" + button("btnright", 10, 10) + "</dialog>");
        EXPECT_EQ(d.position().x, c.x);
        EXPECT_EQ(d.position().y, c.y);
        EXPECT_EQ(d.getObject(2)->getOffset().x, c.x);
        EXPECT_EQ(d.getObject(2)->getOffset().y, c.y);
    }

    // Without autocenter the offset does not move the widgets.
    TestDialog& plain = openText("<dialog bounding_box=\"300,200\" offset=\"5,5\">" + button("btnright", 10, 10) +
                                 "</dialog>");
    plain.recenter();
    EXPECT_EQ(plain.position().x, 0);
    EXPECT_EQ(plain.getObject(2)->getOffset().x, 0);
}

TEST_F(DialogTest, TheDialogRecentresOnRequestAndInTheFrameTheScreenChanged)
{
    TestDialog& d = open();
    ASSERT_EQ(d.position().x, kLeft);
    // The renderer sets the flag for the frame in which the size changed;
    // drawn without a scene here, so that the size stays as set.
    screenWidth = 640;
    screenHeight = 400;
    ASSERT_FALSE(screenChanged);
    d.draw();
    EXPECT_EQ(d.position().x, kLeft) << "not every frame";

    screenChanged = true;
    d.draw();
    screenChanged = false;
    EXPECT_EQ(d.position().x, 160);
    EXPECT_EQ(d.position().y, 96);
    EXPECT_EQ(d.getObject(2)->getOffset().x, 160);

    screenWidth = 480;
    screenHeight = 320;
    d.recenter();
    EXPECT_EQ(d.position().x, kLeft);
    EXPECT_EQ(d.getObject(3)->getOffset().y, kTop);

    // A widget added later takes the dialog's position too.
    auto* probe = new Probe(50, 0, 0, 1, 1);
    d.addObject(probe);
    EXPECT_EQ(probe->getOffset().x, kLeft);
    EXPECT_EQ(probe->getOffset().y, kTop);
}

TEST_F(DialogTest, AHiddenDialogNeitherUpdatesNorAnswers)
{
    TestDialog& d = open();
    // Below every layout widget, over the whole dialog.
    auto* probe = new Probe(9, 0, 0, 320, 208, true);
    d.addObject(probe);
    const Engine::cVector2 onThePanel{kLeft + 20, kTop + 100};
    touch->press(onThePanel);
    ASSERT_TRUE(step());
    ASSERT_EQ(probe->updates, 1);

    d.show(false);
    EXPECT_FALSE(d.isShown());
    touch->release();
    touch->press(onThePanel);
    EXPECT_FALSE(step());
    cApp::m_backRequest = true;
    EXPECT_FALSE(step());
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(cApp::m_backRequest);
    EXPECT_EQ(probe->updates, 1);
    EXPECT_FALSE(cApp::isTouchConsumed(0));

    // Shown again, the finger already down is a press.
    cApp::m_backRequest = false;
    d.show(true);
    EXPECT_TRUE(step());
    EXPECT_EQ(d.result(), 9);
}

TEST_F(DialogTest, AMissingLayoutLeavesTheDialogUnloaded)
{
    TestDialog& d = open("dialogs/no_such_dialog.xml");
    EXPECT_TRUE(d.isShown());
    cApp::m_backRequest = true;
    EXPECT_FALSE(step());
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(cApp::m_backRequest);
    EXPECT_EQ(d.getObject(1), nullptr);
    render();   // draws nothing and does not fail

    // A widget handed to a dialog without a widget list is dropped, not leaked.
    d.addObject(new Probe(40, 0, 0, 10, 10));
    EXPECT_TRUE(log.contains("cDialog::addObject")) << log.text();
    EXPECT_EQ(d.getObject(40), nullptr);

    cDialog empty;
    EXPECT_FALSE(empty.isShown());
    empty.show(true);
    EXPECT_FALSE(empty.processInput(0.1f));
}

// The test dialog drawn headless, its right button normal and then pressed.
TEST_F(DialogTest, TheTestDialogRendersWithItsRightButtonNormalAndPressed)
{
    open();
    render();
    const std::string normalPath = savePng("_normal");
    const std::vector<uint8_t> normal = frame();

    touch->press({kRightX + 60, kButtonY + 20});
    ASSERT_FALSE(step());
    render();
    const std::string pressedPath = savePng("_pressed");
    const std::vector<uint8_t> pressed = frame();
    EXPECT_FALSE(normalPath.empty());
    EXPECT_FALSE(pressedPath.empty());

    auto at = [this](const std::vector<uint8_t>& rgba, int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
        return sRGBA{p[0], p[1], p[2], p[3]};
    };
    const sRGBA clearColour{static_cast<uint8_t>(cApp::kClearColor[0] * 255 + 0.5f),
                            static_cast<uint8_t>(cApp::kClearColor[1] * 255 + 0.5f),
                            static_cast<uint8_t>(cApp::kClearColor[2] * 255 + 0.5f), 255};
    const sRGBA panel{236, 222, 186, 255};
    const sRGBA border{92, 58, 28, 255};

    for (const auto* rgba : {&normal, &pressed}) {
        // Outside the dialog: the clear colour; inside its frame: the panel.
        for (const auto& p : {std::pair<int, int>{4, 4}, {475, 315}, {79, 150}, {401, 150}, {240, 55}, {240, 265}})
            EXPECT_TRUE(nearColor(at(*rgba, p.first, p.second), clearColour, 2)) << p.first << "," << p.second;
        for (const auto& p : {std::pair<int, int>{100, 130}, {380, 130}, {240, 180}, {96, 250}})
            EXPECT_TRUE(nearColor(at(*rgba, p.first, p.second), panel, 2)) << p.first << "," << p.second;
        EXPECT_TRUE(nearColor(at(*rgba, 81, 150), border, 2));
        EXPECT_TRUE(nearColor(at(*rgba, 398, 150), border, 2));
    }

    // Inside the right button (away from its caption) the look changes when
    // pressed; the left button stays as it was.
    int changed = 0, checked = 0;
    for (int y = static_cast<int>(kButtonY) + 6; y < static_cast<int>(kButtonY) + 36; y += 3)
        for (int x = static_cast<int>(kRightX) + 12; x < static_cast<int>(kRightX) + 44; x += 3) {
            const sRGBA a = at(normal, x, y), b = at(pressed, x, y);
            ++checked;
            changed += nearColor(a, b, 8) ? 0 : 1;
            EXPECT_GT(a.g, a.r) << "a green button at " << x << "," << y;
            EXPECT_GT(a.g, b.g) << "the pressed look is darker at " << x << "," << y;
        }
    EXPECT_EQ(changed, checked);
    for (int x = static_cast<int>(kLeftX) + 8; x < static_cast<int>(kLeftX) + 40; x += 4)
        EXPECT_TRUE(nearColor(at(normal, x, static_cast<int>(kButtonY) + 20), at(pressed, x, static_cast<int>(kButtonY) + 20), 0));
}

} // namespace
