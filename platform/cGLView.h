#pragma once
// The OpenGL ES 1 view: its rendering context and drawable (an SDL window's
// context or a headless EGL pbuffer), the framebuffer bound before each
// frame's render and presented after it, and the touch capture that feeds
// the emulated cursor and the touch map of the input service.

#include "cHeadlessContext.h"
#include "iEngine.h"
#include "iInput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;
union SDL_Event;

// A rendering context with its drawable.
class iGLContext {
public:
    virtual ~iGLContext() = default;
    virtual bool makeCurrent() = 0;
    virtual void clearCurrent() = 0;
    // Shows the drawn frame; false when that failed.
    virtual bool present() = 0;
    // The drawable's size in pixels.
    virtual void getDrawableSize(int& width, int& height) const = 0;
};

// OpenGL ES 1.1 on an EGL surfaceless pbuffer (RGBA8, depth 24, stencil 8).
class cHeadlessGLContext : public iGLContext {
public:
    // False with the reason when the context cannot be made.
    bool create(int width, int height, std::string& error);
    bool makeCurrent() override;
    void clearCurrent() override;
    bool present() override { return true; }
    void getDrawableSize(int& width, int& height) const override;

private:
    std::unique_ptr<cHeadlessContext> m_context;
};

// OpenGL ES 1.1 of an SDL window (the window's attributes were set before it
// was created).
class cSDLGLContext : public iGLContext {
public:
    ~cSDLGLContext() override;
    bool create(SDL_Window* window, std::string& error);
    bool makeCurrent() override;
    void clearCurrent() override;
    bool present() override;
    void getDrawableSize(int& width, int& height) const override;

private:
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
};

// One touch of a touch callback: its id in the touch map and its position in
// framebuffer pixels.
struct sTouch {
    Engine::iInput::TouchId id = 0;
    float x = 0;
    float y = 0;
};

class cGLView : public Engine::iGLView {
public:
    // Where a touch comes from: the mouse (one touch), an SDL finger, or a
    // numbered touch of the input script.
    enum eTouchSource { MouseSource, FingerSource, ScriptSource, WheelSource };

    // A mouse-wheel step is a two-finger pinch about the cursor: two touches
    // kWheelStartHalf pixels either side of it, moved apart (wheel up) or
    // together by kWheelStep each per step on the next tick, lifted
    // kWheelHoldMs after the last step (longer than a double tap may take).
    static constexpr float kWheelStartHalf = 100.0f;
    static constexpr float kWheelStep = 12.0f;
    static constexpr float kWheelMinHalf = 8.0f;
    static constexpr uint32_t kWheelHoldMs = 400;

    // initWithFrame: the frame is the window's size in window points.
    cGLView(float width, float height);
    ~cGLView() override;
    cGLView(const cGLView&) = delete;
    cGLView& operator=(const cGLView&) = delete;

    void setContext(std::shared_ptr<iGLContext> context);
    iGLContext* getContext() const { return m_gl_context.get(); }

    void createFramebuffer();
    void deleteFramebuffer();
    // Makes the context current, creates the framebuffer when there is none
    // (and sets the view up), binds it and sets the viewport.
    void setFramebuffer();
    // Answers whether the present succeeded (false without a context).
    bool presentFramebuffer();
    // The drawable changed size: the next setFramebuffer recreates it.
    void layoutSubviews();
    void setupView();

    // The touch callbacks; touchesOnScreen counts every touch down in the
    // whole event, including those of the callback.
    void touchesBegan(const std::vector<sTouch>& touches, int touchesOnScreen);
    void touchesMoved(const std::vector<sTouch>& touches, int touchesOnScreen);
    void touchesEnded(const std::vector<sTouch>& touches, int touchesOnScreen);
    void touchesCancelled(const std::vector<sTouch>& touches, int touchesOnScreen);

    // Window points to framebuffer pixels.
    void fromScreenPos(float x, float y, float& outX, float& outY) const;

    // Touch sources: positions in framebuffer pixels. Each new touch gets the
    // next id; a press of a touch already down and a move or release of one
    // that is not are ignored.
    void pointerDown(eTouchSource source, int64_t sourceId, float x, float y);
    void pointerMove(eTouchSource source, int64_t sourceId, float x, float y);
    void pointerUp(eTouchSource source, int64_t sourceId, float x, float y, bool cancelled = false);
    int touchesOnScreen() const { return static_cast<int>(m_touchIds.size()); }
    // Once per tick before the tick's events: ends the touches whose release
    // came in the same events as their press, so the previous frame saw
    // them down and a press and release within one frame still make a tap.
    void endHeldTouches();
    // Mouse and finger events of the SDL window (window points).
    void handleSDLEvent(const SDL_Event& event);

    // Wheel steps (positive: up, zoom in) at a cursor in framebuffer pixels,
    // at that time of the platform clock.
    void wheel(float x, float y, int steps, uint32_t nowMs);
    // Once per tick before the tick's events: moves the pinch by the steps
    // that came since the last tick and lifts it once the steps stopped.
    void updateWheel(uint32_t nowMs);
    bool isWheelPinching() const { return m_wheelActive; }
    // Half the distance between the two wheel touches.
    float getWheelHalf() const { return m_wheelHalf; }

    // Screenshots: the frame about to be presented is written to each pending
    // file; with keepLastFrame every presented frame is kept for writeLastFrame.
    void requestScreenshot(const std::string& path);
    size_t pendingScreenshots() const { return m_screenshots.size(); }
    // Forgets the screenshots no frame was drawn for; answers their files.
    std::vector<std::string> dropPendingScreenshots() { return std::exchange(m_screenshots, {}); }
    void setKeepLastFrame(bool keep) { m_keepLastFrame = keep; }
    bool hasLastFrame() const { return !m_lastFrame.empty(); }
    bool writeLastFrame(const std::string& path) const;

    // Engine::iGLView
    int getFramebufferWidth() const override { return m_framebuffer_width; }
    int getFramebufferHeight() const override { return m_framebuffer_height; }

    uint32_t getDefaultFramebuffer() const { return m_default_framebuffer; }
    uint32_t getColorRenderbuffer() const { return m_color_renderbuffer; }
    bool isFramebufferCreated() const { return m_framebuffer_created; }
    bool getRotate() const { return m_rotate; }
    void setRotate(bool rotate) { m_rotate = rotate; }
    bool getMsaaEnable() const { return m_msaa_enable; }
    int getCursorDelta() const { return m_cursor_delta; }
    bool isCursorBegan() const { return m_cursor_began; }
    float getScale() const { return m_scale; }
    // The window's pixels per window point (1 unless the desktop scales).
    void setScale(float scale) { m_scale = scale > 0 ? scale : 1; }

    // Writes RGBA rows as PNG (through a temporary name renamed into place);
    // refuses a target that exists and is not a regular file.
    static bool writeFramePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

private:
    void captureFrame();

    std::shared_ptr<iGLContext> m_gl_context;
    // The drawable's own framebuffer (0) carries the colour, depth and
    // stencil storage; the names stay 0 and m_framebuffer_created marks it.
    uint32_t m_default_framebuffer = 0;
    uint32_t m_color_renderbuffer = 0;
    uint32_t m_depth_renderbuffer = 0;
    bool m_framebuffer_created = false;
    bool m_cursor_began = false;
    int m_cursor_delta = 10;
    float m_scale = 1;
    int m_framebuffer_width = 0;
    int m_framebuffer_height = 0;
    bool m_rotate = false;
    bool m_msaa_enable = false;   // Mesa's GL ES 1.1 has no resolve: stays off
    float m_frameWidth = 0;
    float m_frameHeight = 0;

    std::map<std::pair<int, int64_t>, Engine::iInput::TouchId> m_touchIds;
    Engine::iInput::TouchId m_nextTouchId = 1;
    // Touches pressed since the last endHeldTouches, and the ends held back.
    struct sHeldEnd {
        sTouch touch;
        int onScreen = 0;
        bool cancelled = false;
    };
    std::set<Engine::iInput::TouchId> m_freshTouches;
    std::vector<sHeldEnd> m_heldEnds;

    bool m_wheelActive = false;
    bool m_wheelJustPressed = false;
    int m_wheelPending = 0;
    float m_wheelX = 0;
    float m_wheelY = 0;
    float m_wheelHalf = 0;
    uint32_t m_wheelLastMs = 0;

    std::vector<std::string> m_screenshots;
    bool m_keepLastFrame = false;
    std::vector<uint8_t> m_lastFrame;
    int m_lastFrameWidth = 0;
    int m_lastFrameHeight = 0;
};

// The background flag shared by the application delegate, the frame driver
// and the view: while it is set display-link ticks and touches do nothing.
extern bool g_engine_paused;
