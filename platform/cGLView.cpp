/*
 * Joins a GL context to the view drawn into it, and turns mouse, finger and wheel input into
 * engine touches. For drawing, setFramebuffer rebuilds size and GL state after a context or layout
 * change, and presentFramebuffer reads back wanted screenshots before it swaps. For input,
 * pointerDown, pointerMove and pointerUp map each source's id to a touch id and call the touches
 * methods. A quick release waits in a queue until endHeldTouches, and a wheel pinch advances only
 * through updateWheel, so both need calling regularly as ticks pass.
 */
#include "cGLView.h"

#include "FrameCapture.h"
#include "Platform.h"
#include "cHeadlessContext.h"
#include "iGraphics.h"

#include <GLES/gl.h>
#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>

// ---- contexts ------------------------------------------------------------------

bool cHeadlessGLContext::create(int width, int height, std::string& error)
{
    m_context = std::make_unique<cHeadlessContext>();
    if (!m_context->create(width, height)) {
        // The message belongs to the context, so it is copied out before the context is destroyed.
        error = m_context->error();
        m_context.reset();
        return false;
    }
    return true;
}

bool cHeadlessGLContext::makeCurrent()
{
    return m_context && m_context->makeCurrent();
}

void cHeadlessGLContext::clearCurrent()
{
    // Unbinds whichever context is current on this thread, even if that is not this one.
    if (m_context)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void cHeadlessGLContext::getDrawableSize(int& width, int& height) const
{
    width = m_context ? m_context->width() : 0;
    height = m_context ? m_context->height() : 0;
}

cSDLGLContext::~cSDLGLContext()
{
    // The context is released before it is deleted, and that uses the window, so the window must
    // outlive this object.
    if (m_context) {
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    }
}

bool cSDLGLContext::create(SDL_Window* window, std::string& error)
{
    m_window = window;
    // Creating the context also makes it current, which the swap interval call below relies on.
    m_context = SDL_GL_CreateContext(window);
    if (!m_context) {
        error = SDL_GetError();
        return false;
    }
    // The run loop paces the ticks itself; a blocking swap would only add to that.
    SDL_GL_SetSwapInterval(0);
    return true;
}

bool cSDLGLContext::makeCurrent()
{
    return m_context && SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0;
}

void cSDLGLContext::clearCurrent()
{
    if (m_context)
        SDL_GL_MakeCurrent(m_window, nullptr);
}

bool cSDLGLContext::present()
{
    if (!m_context)
        return false;
    SDL_GL_SwapWindow(m_window);
    return true;
}

void cSDLGLContext::getDrawableSize(int& width, int& height) const
{
    // Without a window the answer is 0 by 0, which createFramebuffer logs and captureFrame skips.
    width = height = 0;
    if (m_window)
        SDL_GL_GetDrawableSize(m_window, &width, &height);
}

// ---- the view ------------------------------------------------------------------

cGLView::cGLView(float width, float height) : m_frameWidth(width), m_frameHeight(height)
{
    m_scale = 1;
    // How far, in pixels, a press may wander before it counts as a drag; doubled on a retina
    // device.
    m_cursor_delta = Platform::isRetina() ? 20 : 10;
    m_rotate = false;
    m_cursor_began = false;
    m_msaa_enable = false;
}

cGLView::~cGLView()
{
    deleteFramebuffer();
}

void cGLView::setContext(std::shared_ptr<iGLContext> context)
{
    if (context == m_gl_context)
        return;
    // Order matters: deleteFramebuffer makes the old context current, so that one is unbound
    // afterwards and only then replaced.
    deleteFramebuffer();
    if (m_gl_context)
        m_gl_context->clearCurrent();
    m_gl_context = std::move(context);
}

void cGLView::createFramebuffer()
{
    if (!m_gl_context || m_framebuffer_created)
        return;
    if (!m_gl_context->makeCurrent())
        return;
    // The size is read once per creation. A resized window is noticed only after
    // deleteFramebuffer, which layoutSubviews calls, has cleared the created flag.
    m_gl_context->getDrawableSize(m_framebuffer_width, m_framebuffer_height);
    // Name 0 is the framebuffer the context itself supplies, so there are no GL objects to create
    // or free here.
    m_default_framebuffer = 0;
    m_color_renderbuffer = 0;
    m_depth_renderbuffer = 0;
    m_framebuffer_created = true;
    if (m_framebuffer_width <= 0 || m_framebuffer_height <= 0)
        Platform::log("Failed to make complete framebuffer object %x", 0u);
}

void cGLView::deleteFramebuffer()
{
    if (!m_gl_context)
        return;
    m_gl_context->makeCurrent();
    m_default_framebuffer = 0;
    m_color_renderbuffer = 0;
    m_depth_renderbuffer = 0;
    // Clearing this flag is what makes the next setFramebuffer read the size again and repeat
    // setupView.
    m_framebuffer_created = false;
}

void cGLView::setFramebuffer()
{
    if (!m_gl_context)
        return;
    m_gl_context->makeCurrent();
    if (!m_framebuffer_created) {
        createFramebuffer();
        setupView();
    }
    glViewport(0, 0, m_framebuffer_width, m_framebuffer_height);
}

bool cGLView::presentFramebuffer()
{
    if (!m_gl_context)
        return false;
    m_gl_context->makeCurrent();
    // Must come before the swap, after which the back buffer's contents are undefined.
    captureFrame();
    return m_gl_context->present();
}

void cGLView::layoutSubviews()
{
    deleteFramebuffer();
}

void cGLView::setupView()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin at the top left with y running down, in framebuffer pixels.
    glOrthof(0, static_cast<GLfloat>(m_framebuffer_width), static_cast<GLfloat>(m_framebuffer_height), 0, -16000,
             16000);
    if (m_rotate) {
        // Applied to a point in reverse order, these turn (x, y) into (width - y, x), so the
        // drawing's x axis runs down the screen. fromScreenPos undoes exactly this and must be
        // changed with it.
        glRotatef(90, 0, 0, 1);
        glTranslatef(0, -static_cast<GLfloat>(m_framebuffer_width), 0);
    }
    // Before the engine's graphics object exists, the scale is 1.
    const float scale = Engine::iGraphics::m_this ? Engine::iGraphics::m_this->getScale() : 1.0f;
    glScalef(scale, scale, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Takes window coordinates to the view's own. Rotated, with a framebuffer 640 wide and m_scale 1,
// the screen point (600, 50) becomes (50, 40), and setupView's rotation draws (50, 40) back at
// (600, 50).
void cGLView::fromScreenPos(float x, float y, float& outX, float& outY) const
{
    if (m_rotate) {
        outX = y * m_scale;
        outY = static_cast<float>(m_framebuffer_width) - x * m_scale;
    } else {
        outX = x * m_scale;
        outY = y * m_scale;
    }
}

// ---- touch capture -------------------------------------------------------------

void cGLView::touchesBegan(const std::vector<sTouch>& touches, int touchesOnScreen)
{
    if (g_engine_paused || touches.empty())
        return;
    Engine::iInput* input = Engine::iInput::m_this;
    // Only a lone touch moves the cursor; further fingers are still reported through setTouch
    // below.
    if (touchesOnScreen == 1) {
        const sTouch& touch = touches.front();
        m_cursor_began = true;
        Platform::setTouchPosition(static_cast<int>(touch.x), static_cast<int>(touch.y));
        if (input)
            input->onTouchBegan();
    }
    if (input)
        for (const sTouch& touch : touches)
            input->setTouch(touch.id, touch.x, touch.y);
}

void cGLView::touchesMoved(const std::vector<sTouch>& touches, int touchesOnScreen)
{
    if (g_engine_paused || touches.empty())
        return;
    if (touchesOnScreen == 1) {
        const int x = static_cast<int>(touches.front().x);
        const int y = static_cast<int>(touches.front().y);
        // Until the finger has moved far enough, the cursor stays at the press point, so a
        // slightly shaky tap still lands where it began. Once past the limit it follows for the
        // rest of the touch, even if the finger comes back.
        if (m_cursor_began) {
            int cx = 0, cy = 0;
            Platform::getTouchPosition(cx, cy);
            const int64_t dx = x - cx;
            const int64_t dy = y - cy;
            // Compares squared distances, in 64 bits so that the squares cannot overflow. With a
            // limit of 10, a move of (6, 8) gives 100 and is still a tap; (7, 8) gives 113 and is
            // a drag.
            if (dx * dx + dy * dy > static_cast<int64_t>(m_cursor_delta) * m_cursor_delta)
                m_cursor_began = false;
        }
        if (!m_cursor_began)
            Platform::setTouchPosition(x, y);
    }
    if (Engine::iInput* input = Engine::iInput::m_this)
        for (const sTouch& touch : touches)
            input->setTouch(touch.id, touch.x, touch.y);
}

void cGLView::touchesEnded(const std::vector<sTouch>& touches, int /*touchesOnScreen*/)
{
    if (g_engine_paused || touches.empty())
        return;
    // A press that never became a drag ends at its starting point, so the release position is
    // ignored.
    if (!m_cursor_began)
        Platform::setTouchPosition(static_cast<int>(touches.front().x), static_cast<int>(touches.front().y));
    m_cursor_began = false;
    if (Engine::iInput* input = Engine::iInput::m_this) {
        // Called while the ended touches are still registered; they are removed right after.
        input->onTouchEnded();
        for (const sTouch& touch : touches)
            input->removeTouch(touch.id);
    }
}

void cGLView::touchesCancelled(const std::vector<sTouch>& touches, int touchesOnScreen)
{
    touchesEnded(touches, touchesOnScreen);
}

void cGLView::pointerDown(eTouchSource source, int64_t sourceId, float x, float y)
{
    const auto key = std::make_pair(static_cast<int>(source), sourceId);
    // A second down without an up between is ignored. The key includes the source, so finger 0 and
    // the mouse, which also uses 0, stay apart.
    if (m_touchIds.count(key))
        return;
    const Engine::iInput::TouchId id = m_nextTouchId++;
    m_touchIds.emplace(key, id);
    // The wheel's pinch lifts on its own timing, never in its first tick.
    if (source != WheelSource)
        m_freshTouches.insert(id);
    touchesBegan({sTouch{id, x, y}}, touchesOnScreen());
}

void cGLView::pointerMove(eTouchSource source, int64_t sourceId, float x, float y)
{
    const auto it = m_touchIds.find(std::make_pair(static_cast<int>(source), sourceId));
    // A move for a pointer that isn't down, such as the mouse hovering, is dropped here.
    if (it == m_touchIds.end())
        return;
    touchesMoved({sTouch{it->second, x, y}}, touchesOnScreen());
}

void cGLView::pointerUp(eTouchSource source, int64_t sourceId, float x, float y, bool cancelled)
{
    const auto it = m_touchIds.find(std::make_pair(static_cast<int>(source), sourceId));
    if (it == m_touchIds.end())
        return;
    const sTouch touch{it->second, x, y};
    // The count is taken while the lifting touch is still in the map.
    const int onScreen = touchesOnScreen();
    m_touchIds.erase(it);
    // The touch went down since the last endHeldTouches, so its end is stored with the count and
    // cancel flag of this moment. Its map entry is already gone, so the same pointer can go down
    // again at once under a new id.
    if (m_freshTouches.count(touch.id)) {
        m_heldEnds.push_back(sHeldEnd{touch, onScreen, cancelled});
        return;
    }
    if (cancelled)
        touchesCancelled({touch}, onScreen);
    else
        touchesEnded({touch}, onScreen);
}

void cGLView::endHeldTouches()
{
    m_freshTouches.clear();
    // The queue is emptied before the calls are made, so an end added during one of them waits for
    // the next round and doesn't disturb this loop.
    for (const sHeldEnd& held : std::exchange(m_heldEnds, {})) {
        if (held.cancelled)
            touchesCancelled({held.touch}, held.onScreen);
        else
            touchesEnded({held.touch}, held.onScreen);
    }
}

void cGLView::handleSDLEvent(const SDL_Event& event)
{
    float x = 0, y = 0;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches reach us as finger events; SDL's mouse copies of them are skipped.
        if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
            return;
        fromScreenPos(static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y);
        if (event.type == SDL_MOUSEBUTTONDOWN)
            pointerDown(MouseSource, 0, x, y);
        else
            pointerUp(MouseSource, 0, x, y);
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID)
            return;
        fromScreenPos(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), x, y);
        pointerMove(MouseSource, 0, x, y);
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Finger positions are normalised to the window.
        fromScreenPos(event.tfinger.x * m_frameWidth, event.tfinger.y * m_frameHeight, x, y);
        // The id SDL gives the finger tells several fingers apart from down to up.
        const int64_t finger = static_cast<int64_t>(event.tfinger.fingerId);
        if (event.type == SDL_FINGERDOWN)
            pointerDown(FingerSource, finger, x, y);
        else if (event.type == SDL_FINGERMOTION)
            pointerMove(FingerSource, finger, x, y);
        else
            pointerUp(FingerSource, finger, x, y);
        return;
    }
    case SDL_MOUSEWHEEL: {
        // A purely horizontal scroll has y at 0 and does nothing.
        if (event.wheel.which == SDL_TOUCH_MOUSEID || event.wheel.y == 0)
            return;
        fromScreenPos(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY), x, y);
        // SDL reports the opposite sign when the system reverses scrolling; negating it gives the
        // same direction on both settings.
        const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        wheel(x, y, steps, Platform::getClockMilliseconds());
        return;
    }
    default:
        return;
    }
}

// ---- the wheel as a pinch --------------------------------------------------------

void cGLView::wheel(float x, float y, int steps, uint32_t nowMs)
{
    if (steps == 0 || g_engine_paused)
        return;
    // Refreshed by every step, including those that join a running pinch, so the touches lift only
    // after the wheel has been still for kWheelHoldMs.
    m_wheelLastMs = nowMs;
    if (m_wheelActive) {
        // Steps between two ticks add up, and opposite ones cancel out. The pinch stays centred
        // where its first step happened.
        m_wheelPending += steps;
        return;
    }
    // The touches go down now and move from the next tick on, so the pinch
    // sees their first distance before it changes.
    m_wheelActive = true;
    m_wheelJustPressed = true;
    m_wheelPending = steps;
    m_wheelX = x;
    m_wheelY = y;
    m_wheelHalf = kWheelStartHalf;
    // The two touches start level with each other, kWheelStartHalf to either side of the pointer.
    pointerDown(WheelSource, 0, m_wheelX - m_wheelHalf, m_wheelY);
    pointerDown(WheelSource, 1, m_wheelX + m_wheelHalf, m_wheelY);
}

void cGLView::updateWheel(uint32_t nowMs)
{
    if (!m_wheelActive)
        return;
    // Skips the first update after the press, which gives the starting distance a tick of its own.
    if (m_wheelJustPressed) {
        m_wheelJustPressed = false;
        return;
    }
    // All steps gathered since the last update become a single move of both touches, mirrored
    // about the centre.
    if (m_wheelPending != 0) {
        // Never onto one point: two touches on one point measure no distance.
        m_wheelHalf = std::max(kWheelMinHalf, m_wheelHalf + static_cast<float>(m_wheelPending) * kWheelStep);
        m_wheelPending = 0;
        pointerMove(WheelSource, 0, m_wheelX - m_wheelHalf, m_wheelY);
        pointerMove(WheelSource, 1, m_wheelX + m_wheelHalf, m_wheelY);
        return;
    }
    // nowMs has to come from the same clock as the time given to wheel, or this difference means
    // nothing.
    if (nowMs - m_wheelLastMs < kWheelHoldMs)
        return;
    // The next wheel step then begins a new pinch at the starting distance.
    m_wheelActive = false;
    pointerUp(WheelSource, 0, m_wheelX - m_wheelHalf, m_wheelY);
    pointerUp(WheelSource, 1, m_wheelX + m_wheelHalf, m_wheelY);
}

// ---- screenshots ---------------------------------------------------------------

void cGLView::requestScreenshot(const std::string& path)
{
    m_screenshots.push_back(path);
}

void cGLView::captureFrame()
{
    // Reading the framebuffer back is slow, so it is done only when somebody wants the picture.
    if (!m_keepLastFrame && m_screenshots.empty())
        return;
    // Requests stay queued here and are served by a later frame that has a size.
    if (m_framebuffer_width <= 0 || m_framebuffer_height <= 0)
        return;
    std::vector<uint8_t> frame = readFramebuffer(m_framebuffer_width, m_framebuffer_height);
    for (const std::string& path : m_screenshots)
        if (writeFramePng(path, m_framebuffer_width, m_framebuffer_height, frame))
            Platform::log("(II) screenshot %s", path.c_str());
    // Failed writes are dropped as well, so a bad path is reported once and not again every frame.
    m_screenshots.clear();
    if (m_keepLastFrame) {
        m_lastFrame = std::move(frame);
        m_lastFrameWidth = m_framebuffer_width;
        m_lastFrameHeight = m_framebuffer_height;
    }
}

bool cGLView::writeLastFrame(const std::string& path) const
{
    // Frames are kept only while m_keepLastFrame is set, so it must be on before the last one is
    // presented.
    if (m_lastFrame.empty()) {
        Platform::log("(EE) screenshot %s: no frame was drawn", path.c_str());
        return false;
    }
    if (!writeFramePng(path, m_lastFrameWidth, m_lastFrameHeight, m_lastFrame))
        return false;
    Platform::log("(II) screenshot %s", path.c_str());
    return true;
}

bool cGLView::writeFramePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link is refused even when it points to a
    // regular file. A path that doesn't exist yet makes lstat fail and is let through.
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        Platform::log("(EE) screenshot %s: exists and is not a regular file", path.c_str());
        return false;
    }
    // writePng writes a temporary file and renames it into place.
    if (!writePng(path, width, height, rgba)) {
        Platform::log("(EE) screenshot %s: cannot be written", path.c_str());
        return false;
    }
    return true;
}
