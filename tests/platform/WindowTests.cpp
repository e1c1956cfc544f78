// The shell in an SDL window: the lifecycle mapping of window events, mouse
// presses as touches, back keys, layout changes and closing the window. On
// SDL's offscreen driver always; on a real X server when Xvfb is installed.

#include "platform/ShellTestSupport.h"
#include "platform/XvfbServer.h"
#include "iInput.h"
#include "input/cInput.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer hold it afterwards. An unset variable leaves m_old without a value,
        // which the destructor tells apart from a variable that was set but empty.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Switches ShellTest from headless to a real SDL window and feeds that window synthetic events. A
// test has to set SDL_VIDEODRIVER before launch(), since SDL reads it when its video subsystem
// starts.
class WindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, so nothing it does to m_options can undo the settings below.
        ShellTest::SetUp();
        m_options.headless = false;
        m_options.contextFactory = nullptr;   // the window's own GL ES context
        Platform::setHeadless(false);
    }

    SDL_Window* window() { return app().window()->sdl(); }

    // Queues the event without handling it: its effect shows after the next tick() or runOnce().
    // The window ID ties it to the shell's window, so launch() must have run.
    void pushWindowEvent(Uint8 which)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window());
        e.window.event = which;
        // SDL_PushEvent answers 1 when queued, 0 when an event filter dropped the event and a
        // negative number on error, so the comparison with 1 catches both failures. A failed
        // ASSERT here leaves this helper, not the calling test.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // x and y count from the window's top-left corner, as in SDL's own button events, and are the
    // same numbers pressedAt() compares later.
    void pushMouse(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Ticks until the condition holds (at most about five seconds).
    // At least 300 frames and 10 s: a loaded X server can take longer than
    // 300 quick frames to deliver an event.
    bool tickUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The || keeps the loop going until both limits are passed: 300 frames done in 2 s leave 8
        // s more of waiting, while frames of 100 ms run for the full 300, about 30 s.
        for (int i = 0; i < 300 || std::chrono::steady_clock::now() < deadline; ++i) {
            if (condition())
                return true;
            // The loop may end in the very frame that makes the condition true, as when waiting
            // for a quit request, so the condition is asked once more instead of reporting
            // failure.
            if (!m_application->runOnce())
                return condition();
        }
        return condition();
    }

    // Holds only for a single touch at exactly this position, so a leftover second touch or a
    // shifted coordinate fails it. Static, so that lambdas without a capture can call it. The cast
    // is unchecked and needs a cInput behind iInput::m_this.
    static bool pressedAt(int x, int y)
    {
        auto* input = static_cast<Engine::cInput*>(Engine::iInput::m_this);
        int cx = 0, cy = 0;
        Platform::getTouchPosition(cx, cy);
        return input->isPressed() && input->getTouchCount() == 1 && cx == x && cy == y;
    }
};

TEST_F(WindowTest, WindowEventsMapOntoTheLifecycle)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    launch();
    ASSERT_NE(window(), nullptr);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    int width = 0, height = 0;
    SDL_GetWindowSize(window(), &width, &height);
    EXPECT_EQ(width, 1136);   // landscape: the long side wide
    EXPECT_EQ(height, 640);
    EXPECT_TRUE(app().isActive());

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    tick();
    EXPECT_FALSE(app().isActive());
    EXPECT_FALSE(app().isInBackground());
    // Both events are handled in the same tick. If the repeated loss paused the game again,
    // m_pauses below would hold an extra true.
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);   // already inactive: nothing
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    tick();
    EXPECT_TRUE(app().isActive());

    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    tick();
    EXPECT_FALSE(app().isActive());
    EXPECT_TRUE(app().isInBackground());
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);   // in the background: stays there
    tick();
    EXPECT_FALSE(app().isActive());
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    tick();
    EXPECT_TRUE(app().isActive());
    EXPECT_FALSE(app().isInBackground());
    // One entry per real change: launch gives false, focus lost true, focus gained false,
    // minimized true, restored false. The repeated loss and the focus gained in the background add
    // nothing.
    EXPECT_EQ(m_pauses, (std::vector<bool>{false, true, false, true, false}));
    EXPECT_TRUE(inOrder(*m_log, {"(II) lifecycle: resign active", "(II) lifecycle: become active",
                                 "(II) lifecycle: resign active", "(II) lifecycle: enter background",
                                 "(II) lifecycle: enter foreground", "(II) lifecycle: become active"}));

    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(m_application->runOnce());
    EXPECT_EQ(m_application->loop().quitReason(), "window closed");
    // The log already holds resign and background lines from the steps above, so it is emptied to
    // let the next check see what finish() itself writes.
    m_log->clear();
    EXPECT_EQ(m_application->finish(), 0);
    EXPECT_TRUE(inOrder(*m_log, {"(II) lifecycle: resign active", "(II) lifecycle: enter background",
                                 "(II) lifecycle: terminate"}));
}

TEST_F(WindowTest, MousePressesAreTouchesAndBackKeysAreBackRequests)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    launch();
    // The key handler is a lambda without a capture, as a plain function pointer needs, so it
    // reaches the local vector through this static pointer.
    static std::vector<unsigned>* s_keys = nullptr;
    std::vector<unsigned> keys;
    s_keys = &keys;
    Engine::iInput::m_this->addKeyHandler([](unsigned key, Engine::cView*) { s_keys->push_back(key); }, nullptr);

    pushMouse(SDL_MOUSEBUTTONDOWN, 200, 120);
    // The press gets a tick of its own. With the release queued in the same tick, the touch would
    // be gone before pressedAt() could see it.
    tick();
    EXPECT_TRUE(pressedAt(200, 120));
    pushMouse(SDL_MOUSEBUTTONUP, 200, 120);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    key.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&key);
    key.key.repeat = 1;   // a held key asks once
    SDL_PushEvent(&key);
    tick();
    tick();
    EXPECT_FALSE(static_cast<Engine::cInput*>(Engine::iInput::m_this)->isPressed());
    // Three key-down events went in and two codes come out: escape and backspace give the same
    // back code, and the repeated backspace is dropped.
    EXPECT_EQ(keys, (std::vector<unsigned>{kBackKeyCode, kBackKeyCode}));
    s_keys = nullptr;
}

TEST_F(WindowTest, ALayoutChangeRecreatesTheFramebufferAtTheNewSize)
{
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    launch();
    EXPECT_EQ(view().getFramebufferWidth(), 1136);
    SDL_SetWindowSize(window(), 800, 500);
    // Pushed by hand, so the test does not depend on the offscreen driver reporting the resize
    // itself. The framebuffer was 1136 wide before, so a stale one would fail the checks below.
    pushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    tick();
    EXPECT_EQ(view().getFramebufferWidth(), 800);
    EXPECT_EQ(view().getFramebufferHeight(), 500);
}

// ---- a real X server -----------------------------------------------------------------

// What the test needs of Xlib and XTest, loaded at run time.
struct sXlib {
    void* x11 = nullptr;
    void* xtst = nullptr;
    // These stay null until load() finds them. The Xlib types come in through SDL_syswm.h, but
    // nothing here needs linking against libX11.
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*flush)(Display*) = nullptr;
    Atom (*internAtom)(Display*, const char*, Bool) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*fakeButton)(Display*, unsigned, Bool, unsigned long) = nullptr;

    // True when libX11 and its five functions were found. XTest is optional: without it load()
    // still succeeds, and canFakeInput() tells the test to use SDL's queue.
    bool load()
    {
        x11 = dlopen("libX11.so.6", RTLD_NOW);
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11)
            return false;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(x11, "XCloseDisplay"));
        flush = reinterpret_cast<decltype(flush)>(dlsym(x11, "XFlush"));
        internAtom = reinterpret_cast<decltype(internAtom)>(dlsym(x11, "XInternAtom"));
        sendEvent = reinterpret_cast<decltype(sendEvent)>(dlsym(x11, "XSendEvent"));
        if (xtst) {
            fakeMotion = reinterpret_cast<decltype(fakeMotion)>(dlsym(xtst, "XTestFakeMotionEvent"));
            fakeButton = reinterpret_cast<decltype(fakeButton)>(dlsym(xtst, "XTestFakeButtonEvent"));
        }
        return openDisplay && closeDisplay && flush && internAtom && sendEvent;
    }
    bool canFakeInput() const { return fakeMotion && fakeButton; }
    // Unloads in reverse order of loading. After this the function pointers are dangling, so a
    // Display opened through them has to be closed earlier, as the test does.
    ~sXlib()
    {
        if (xtst)
            dlclose(xtst);
        if (x11)
            dlclose(x11);
    }
};

TEST_F(WindowTest, UnderXvfbTheWindowAnswersAMousePressAndClosesCleanly)
{
    if (!xvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed (tools/setup.sh installs it)";
    // Declared first and therefore destroyed last, so the X server outlives the environment
    // settings, the libraries and the shell.
    XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    sXlib xlib;
    ASSERT_TRUE(xlib.load()) << "libX11 cannot be loaded";
    ScopedEnv display("DISPLAY", server.display().c_str());
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    // The engine and the window go before the server, whatever happens.
    struct sShellGuard {
        // Locals die in reverse order of declaration, so this guard runs while the server, the
        // libraries and DISPLAY are still there, even when a failed ASSERT leaves the test early.
        // It holds references and empties the fixture's own pointers, the engine before the
        // application.
        std::unique_ptr<Engine::cEngine>& engine;
        std::unique_ptr<cApplication>& application;
        ~sShellGuard()
        {
            engine.reset();
            application.reset();
        }
    } guard{m_engine, m_application};

    launch();
    ASSERT_NE(window(), nullptr);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    int width = 0, height = 0;
    SDL_GetWindowSize(window(), &width, &height);
    EXPECT_EQ(width, 1136);
    EXPECT_EQ(height, 640);
    EXPECT_EQ(view().getFramebufferWidth(), 1136);
    EXPECT_EQ(view().getFramebufferHeight(), 640);
    ASSERT_TRUE(tickUntil([this] { return (SDL_GetWindowFlags(window()) & SDL_WINDOW_SHOWN) != 0; }));

    // The pasteboard is SDL's clipboard while windowed.
    Platform::copyToPasteboard("brickguard clipboard");
    // SDL hands out a copy that the caller owns and must release with SDL_free, not free or
    // delete.
    char* clipboard = SDL_GetClipboardText();
    EXPECT_STREQ(clipboard, "brickguard clipboard");
    SDL_free(clipboard);
    EXPECT_EQ(tick(), (Steps{"update", "render", "hook"}));

    // A press of the first mouse button inside the window, through the X
    // server when XTest is there (else through SDL's queue).
    int wx = 0, wy = 0;
    // XTest moves the pointer in root window coordinates, hence the offset. With the window at
    // (72, 192), the point (300, 200) inside it is (372, 392) on the screen.
    SDL_GetWindowPosition(window(), &wx, &wy);
    // A second connection beside SDL's own, so the input and the close message reach the window
    // from outside, as from another client.
    Display* x = xlib.openDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    if (xlib.canFakeInput()) {
        // A press sent before the server maps the window goes to the root
        // window: press once the pointer is inside it.
        xlib.fakeMotion(x, -1, wx + 300, wy + 200, 0);
        // Xlib buffers requests and this connection reads no events that would send them out, so
        // without the flush the motion could stay in the buffer while tickUntil() waits.
        xlib.flush(x);
        EXPECT_TRUE(tickUntil([this] { return (SDL_GetWindowFlags(window()) & SDL_WINDOW_MOUSE_FOCUS) != 0; }));
        xlib.fakeButton(x, 1, True, 0);
        xlib.flush(x);
    } else {
        pushMouse(SDL_MOUSEBUTTONDOWN, 300, 200);
    }
    EXPECT_TRUE(tickUntil([] { return pressedAt(300, 200); })) << "the press did not reach the input service";
    if (xlib.canFakeInput()) {
        xlib.fakeButton(x, 1, False, 0);
        xlib.flush(x);
    } else {
        pushMouse(SDL_MOUSEBUTTONUP, 300, 200);
    }
    EXPECT_TRUE(tickUntil([] { return !static_cast<Engine::cInput*>(Engine::iInput::m_this)->isPressed(); }));

    // Closing the window as a window manager does: WM_DELETE_WINDOW.
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo compares this version with its own and fails when it has not been filled
    // in.
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window(), &info)) << SDL_GetError();
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = info.info.x11.window;
    close.xclient.message_type = xlib.internAtom(x, "WM_PROTOCOLS", False);
    // Format 32 makes the server read the data as 32-bit items, which Xlib keeps in longs. The
    // first one names the protocol.
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(xlib.internAtom(x, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events it selected.
    xlib.sendEvent(x, info.info.x11.window, False, NoEventMask, &close);
    xlib.flush(x);
    xlib.closeDisplay(x);

    // Handling the close ends the run loop, so this relies on tickUntil() checking its condition
    // again after runOnce() returns false.
    EXPECT_TRUE(tickUntil([this] { return m_application->loop().isQuitRequested(); }));
    EXPECT_EQ(m_application->loop().quitReason(), "window closed");
    m_log->clear();
    EXPECT_EQ(m_application->finish(), 0);
    EXPECT_TRUE(inOrder(*m_log, {"(II) lifecycle: resign active", "(II) lifecycle: enter background",
                                 "(II) lifecycle: terminate", "Engine process terminate!"}));
}

} // namespace
