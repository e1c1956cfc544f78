/*
 * Builds an off-screen EGL context step by step (display, config, pbuffer, context) and tears it
 * down again. A step that fails ends in fail(), which records the EGL error and calls destroy(),
 * so after create() the object is either complete or back to its empty state. destroy() also opens
 * create() and makes up the destructor, so one object can be created again with another size.
 */
#include "cHeadlessContext.h"

#include "FrameCapture.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>

cHeadlessContext::~cHeadlessContext()
{
    destroy();
}

bool cHeadlessContext::fail(const char* what)
{
    char text[128];
    // The error code is read before destroy(), whose own EGL calls would replace it.
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, eglGetError());
    m_error = text;
    destroy();
    return false;
}

bool cHeadlessContext::create(int width, int height)
{
    destroy();
    m_error.clear();
    if (width <= 0 || height <= 0) {
        m_error = "bad pbuffer size";
        return false;
    }

    // Mesa's software rasteriser starts a thread per core by default; for
    // frames this small handing work to them costs more than it saves.
    // A value the user set is kept.
    setenv("LP_NUM_THREADS", "0", 0);

    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without the extension m_display keeps the EGL_NO_DISPLAY that destroy() left, so the next
    // test catches both a missing entry point and a refused display.
    if (getPlatformDisplay)
        m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (m_display == EGL_NO_DISPLAY)
        return fail("eglGetPlatformDisplayEXT(surfaceless)");

    EGLint major = 0, minor = 0;
    if (!eglInitialize(m_display, &major, &minor))
        return fail("eglInitialize");

    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
        EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, hence the test of count.
    if (!eglChooseConfig(m_display, configAttribs, &config, 1, &count) || count < 1)
        return fail("eglChooseConfig");

    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttribs);
    if (m_surface == EGL_NO_SURFACE)
        return fail("eglCreatePbufferSurface");

    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return fail("eglBindAPI");
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, contextAttribs);
    if (m_context == EGL_NO_CONTEXT)
        return fail("eglCreateContext");

    m_width = width;
    m_height = height;
    if (!makeCurrent())
        return fail("eglMakeCurrent");
    return true;
}

void cHeadlessContext::destroy()
{
    if (m_display != EGL_NO_DISPLAY) {
        // Released first because EGL puts off deleting a context or surface that is still current.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context != EGL_NO_CONTEXT)
            eglDestroyContext(m_display, m_context);
        if (m_surface != EGL_NO_SURFACE)
            eglDestroySurface(m_display, m_surface);
        eglTerminate(m_display);
    }
    m_display = EGL_NO_DISPLAY;
    m_surface = EGL_NO_SURFACE;
    m_context = EGL_NO_CONTEXT;
    m_width = m_height = 0;
}

bool cHeadlessContext::makeCurrent()
{
    return m_context != EGL_NO_CONTEXT &&
           eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

std::vector<uint8_t> cHeadlessContext::readPixels() const
{
    // Just the size is passed on, so this context has to be the current one.
    return readFramebuffer(m_width, m_height);
}
