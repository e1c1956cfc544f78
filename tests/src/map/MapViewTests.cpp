// The map under the player's fingers, through the whole program: the main
// menu's "Play", the map screen, the level of world 100 mission 0, then a
// two-finger pinch, a drag and a double tap from tests/scripts/map_view.script,
// each checked on the screenshots against the camera's rule (the map point at
// the screen's centre stays there; a drag moves the map by the finger's way).

#include "src/ProgramRun.h"

#include "game/world/cPath.h"

#include <cmath>
#include <regex>

namespace {

using namespace program_test;

// The palette of the first world's maps (tools/mapart).
const int kRoad = 0xc4a470;
const int kRoadDark = 0xb29262;
const int kPad = 0x96928a;
const float kScreenW = 1024, kScreenH = 768;

struct sView {
    float zoom = 1, offsetX = 0, offsetY = 0;

    Engine::cVector2 toScreen(const Engine::cVector2& p) const
    {
        return Engine::cVector2((p.x - offsetX) * zoom, (p.y - offsetY) * zoom);
    }
    Engine::cVector2 centre() const
    {
        return Engine::cVector2(offsetX + kScreenW / 2 / zoom, offsetY + kScreenH / 2 / zoom);
    }
    sView zoomedTo(float z) const
    {
        const Engine::cVector2 c = centre();
        return sView{z, c.x - kScreenW / 2 / z, c.y - kScreenH / 2 / z};
    }
    sView draggedBy(float dx, float dy) const { return sView{zoom, offsetX - dx / zoom, offsetY - dy / zoom}; }
};

struct sShot {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    int at(const Engine::cVector2& p) const
    {
        return pixelAt(rgba, w, static_cast<int>(p.x), static_cast<int>(p.y));
    }
};

class MapViewTest : public ProgramTest {
protected:
    // Pad centres from the mission's mask (16 x 12 cells of 64 over the map)
    // and the road's samples from its first path.
    void readMission()
    {
        const std::string pack = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/";
        const std::string mask = readWholeFile(pack + "maps/world_100_0.mask");
        ASSERT_EQ(mask.size(), 192u);
        for (int i = 0; i < 192; ++i)
            if (mask[static_cast<size_t>(i)])
                m_pads.emplace_back(static_cast<float>(i % 16 * 64 + 32), static_cast<float>(i / 16 * 64 + 32));
        ASSERT_FALSE(m_pads.empty());

        const std::string missions = readWholeFile(pack + "missions/world_100.xml");
        const size_t begin = missions.find("<path ");
        const size_t end = missions.find("</path>", begin);
        ASSERT_NE(end, std::string::npos);
        const std::string path = missions.substr(begin, end - begin);
        const std::regex point("point=\"(-?[0-9.]+),(-?[0-9.]+)\"");
        std::vector<Engine::cVector2> base;
        for (auto it = std::sregex_iterator(path.begin(), path.end(), point); it != std::sregex_iterator(); ++it)
            base.emplace_back(std::stof((*it)[1]), std::stof((*it)[2]));
        ASSERT_GE(base.size(), 4u);
        pathcurve::build(base, m_road);
        ASSERT_FALSE(m_road.empty());
    }

    static Engine::cVector2 nearest(const std::vector<Engine::cVector2>& points, const Engine::cVector2& to)
    {
        Engine::cVector2 best = points.front();
        for (const Engine::cVector2& p : points)
            if (std::fabs(p.x - to.x) + std::fabs(p.y - to.y) < std::fabs(best.x - to.x) + std::fabs(best.y - to.y))
                best = p;
        return best;
    }

    // The pad and the road nearest the view's centre show where the view puts them.
    void expectMapUnder(const sShot& shot, const sView& view, const char* when)
    {
        SCOPED_TRACE(when);
        const Engine::cVector2 pad = view.toScreen(nearest(m_pads, view.centre()));
        const Engine::cVector2 road = view.toScreen(nearest(m_road, view.centre()));
        ASSERT_TRUE(pad.x >= 0 && pad.x < kScreenW && pad.y >= 0 && pad.y < kScreenH);
        ASSERT_TRUE(road.x >= 0 && road.x < kScreenW && road.y >= 0 && road.y < kScreenH);
        EXPECT_TRUE(nearRgb(shot.at(pad), kPad, 14)) << std::hex << shot.at(pad) << " at " << pad.x << "," << pad.y;
        EXPECT_TRUE(nearRgb(shot.at(road), kRoad, 18) || nearRgb(shot.at(road), kRoadDark, 18))
            << std::hex << shot.at(road) << " at " << road.x << "," << road.y;
    }

    std::vector<Engine::cVector2> m_pads;
    std::vector<Engine::cVector2> m_road;
};

TEST_F(MapViewTest, ThePlayerPinchesDragsAndDoubleTapsTheMapOfTheFirstMission)
{
    dailyPackCollected();
    readMission();
    ASSERT_FALSE(HasFatalFailure());
    const auto args = scriptedRunArgs("map_view.script");
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 2", " --- Precaching resources for mode: 3",
                              "game/maps/world_100_0.png", "map_view_fit.png", "map_view_pinch.png",
                              "map_view_drag.png", "map_view_double_tap.png"}));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;

    const std::string outputs = outputFolder();
    sShot fit, pinch, drag, doubleTap;
    for (auto* s : {&fit, &pinch, &drag, &doubleTap}) {
        const char* name = s == &fit ? "map_view_fit.png" : s == &pinch ? "map_view_pinch.png"
                                                          : s == &drag  ? "map_view_drag.png"
                                                                        : "map_view_double_tap.png";
        ASSERT_TRUE(readPng(outputs + name, s->w, s->h, s->rgba)) << name;
        ASSERT_EQ(s->w, 1024);
        ASSERT_EQ(s->h, 768);
    }

    // The fit zoom shows the whole 1024 x 768 map as it is.
    const sView atFit;
    expectMapUnder(fit, atFit, "fit");
    // Fingers 400 apart spread to 500: a quarter more, about the centre.
    const sView afterPinch = atFit.zoomedTo(1.25f);
    expectMapUnder(pinch, afterPinch, "pinch");
    // The finger's way (-60, -40) moves the whole picture by it.
    const sView afterDrag = afterPinch.draggedBy(-60, -40);
    expectMapUnder(drag, afterDrag, "drag");
    int same = 0, total = 0;
    for (int y = 200; y < 560; y += 3)
        for (int x = 200; x < 820; x += 3, ++total)
            same += nearRgb(pixelAt(drag.rgba, drag.w, x - 60, y - 40), pixelAt(pinch.rgba, pinch.w, x, y), 24);
    EXPECT_GT(same, total * 9 / 10) << same << " of " << total << " pixels moved with the finger";
    // A double tap nearer the fit zoom than the maximum zooms in to 2.
    const sView afterDoubleTap = afterDrag.zoomedTo(2.0f);
    expectMapUnder(doubleTap, afterDoubleTap, "double tap");
}

} // namespace

#include "platform/XvfbServer.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

// The X calls the wheel test makes, loaded at run time (XTest may be missing).
struct sXInput {
    void* x11 = nullptr;
    void* xtst = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    Window (*rootWindow)(Display*) = nullptr;
    Status (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    Status (*getGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                          unsigned*) = nullptr;
    int (*freeData)(void*) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton)(Display*, unsigned, Bool, unsigned long) = nullptr;

    bool load()
    {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(x11, "XCloseDisplay"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(x11, "XSync"));
        rootWindow = reinterpret_cast<decltype(rootWindow)>(dlsym(x11, "XDefaultRootWindow"));
        queryTree = reinterpret_cast<decltype(queryTree)>(dlsym(x11, "XQueryTree"));
        getGeometry = reinterpret_cast<decltype(getGeometry)>(dlsym(x11, "XGetGeometry"));
        freeData = reinterpret_cast<decltype(freeData)>(dlsym(x11, "XFree"));
        fakeMotion = reinterpret_cast<decltype(fakeMotion)>(dlsym(xtst, "XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<decltype(fakeButton)>(dlsym(xtst, "XTestFakeButtonEvent"));
        return openDisplay && closeDisplay && sync && rootWindow && queryTree && getGeometry && freeData &&
               fakeMotion && fakeButton;
    }
    ~sXInput()
    {
        if (xtst)
            dlclose(xtst);
        if (x11)
            dlclose(x11);
    }

    // The centre of the top-level window of that size, in screen pixels.
    bool windowCentre(Display* d, unsigned width, unsigned height, int& x, int& y)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!queryTree(d, rootWindow(d), &root, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            Window r = 0;
            int wx = 0, wy = 0;
            unsigned w = 0, h = 0, border = 0, depth = 0;
            if (getGeometry(d, children[i], &r, &wx, &wy, &w, &h, &border, &depth) && w == width && h == height) {
                x = wx + static_cast<int>(w) / 2;
                y = wy + static_cast<int>(h) / 2;
                found = true;
            }
        }
        if (children)
            freeData(children);
        return found;
    }
    // One wheel step: button 4 turns up, 5 down.
    void wheel(Display* d, int x, int y, unsigned button)
    {
        fakeMotion(d, -1, x, y, 0);
        fakeButton(d, button, True, 0);
        fakeButton(d, button, False, 0);
        sync(d, False);
    }
};

// In a window on a real X server, one wheel step up zooms the map in as a
// pinch about the cursor would, and one step down zooms it back to the fit.
TEST_F(MapViewTest, UnderXvfbAWheelStepZoomsInAndOneBackZoomsOut)
{
    dailyPackCollected();
    if (!xvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    sXInput xinput;
    if (!xinput.load())
        GTEST_SKIP() << "libX11 or libXtst cannot be loaded";
    readMission();
    ASSERT_FALSE(HasFatalFailure());
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    auto args = baseArgs();
    args.insert(args.end(), {"--device", "ipad", "--seed", "1", "--script", testScript("map_wheel.script")});
    Program program(args, m_folders.root() + "/run.log", {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}});
    ASSERT_TRUE(program.started());
    Display* display = xinput.openDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    struct sClose {
        sXInput& x;
        Display* d;
        ~sClose() { x.closeDisplay(d); }
    } closeDisplay{xinput, display};

    // The wheel turns 2.5 s before the next screenshot is due.
    ASSERT_TRUE(program.waitForLine("map_wheel_fit.png")) << program.log();
    int x = 0, y = 0;
    ASSERT_TRUE(xinput.windowCentre(display, 1024, 768, x, y)) << "no 1024 x 768 window";
    xinput.wheel(display, x, y, 4);
    ASSERT_TRUE(program.waitForLine("map_wheel_in.png")) << program.log();
    xinput.wheel(display, x, y, 5);
    EXPECT_EQ(program.wait(), 0) << program.log();
    EXPECT_TRUE(inOrder(program.log(), {"windowed", "map_wheel_fit.png", "map_wheel_in.png", "map_wheel_out.png"}));

    const std::string outputs = outputFolder();
    sShot fit, in, out;
    ASSERT_TRUE(readPng(outputs + "map_wheel_fit.png", fit.w, fit.h, fit.rgba));
    ASSERT_TRUE(readPng(outputs + "map_wheel_in.png", in.w, in.h, in.rgba));
    ASSERT_TRUE(readPng(outputs + "map_wheel_out.png", out.w, out.h, out.rgba));
    ASSERT_EQ(fit.w, 1024);
    ASSERT_EQ(in.w, 1024);
    ASSERT_EQ(out.w, 1024);
    // Touches 100 either side spread by 12 each: 200 to 224 apart, 12 % in.
    const sView atFit;
    expectMapUnder(fit, atFit, "fit");
    expectMapUnder(in, atFit.zoomedTo(1.0f + 24.0f / 200.0f), "wheel up");
    expectMapUnder(out, atFit, "wheel down");
    int same = 0, total = 0;
    for (int py = 0; py < 768; py += 4)
        for (int px = 0; px < 1024; px += 4, ++total)
            same += nearRgb(pixelAt(out.rgba, out.w, px, py), pixelAt(fit.rgba, fit.w, px, py), 24);
    EXPECT_GT(same, total * 9 / 10) << "back at the fit zoom";
    same = 0;
    for (int py = 0; py < 768; py += 4)
        for (int px = 0; px < 1024; px += 4)
            same += nearRgb(pixelAt(in.rgba, in.w, px, py), pixelAt(fit.rgba, fit.w, px, py), 24);
    EXPECT_LT(same, total * 8 / 10) << "the wheel changed the view";
}

} // namespace
