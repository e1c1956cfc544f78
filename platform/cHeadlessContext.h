#pragma once
// An OpenGL ES 1.1 context without a window: an EGL surfaceless display with
// an RGBA8 pbuffer carrying a 24-bit depth and an 8-bit stencil buffer.

#include <EGL/egl.h>

#include <cstdint>
#include <string>
#include <vector>

class cHeadlessContext {
public:
    cHeadlessContext() = default;
    ~cHeadlessContext();
    cHeadlessContext(const cHeadlessContext&) = delete;
    cHeadlessContext& operator=(const cHeadlessContext&) = delete;

    // Creates the display, pbuffer and context and makes them current.
    // On failure answers false and leaves the reason in error(). Sets
    // LP_NUM_THREADS to 0 first (Mesa's software rasteriser then draws in
    // this thread) unless the environment already has it.
    bool create(int width, int height);
    void destroy();

    bool makeCurrent();
    bool isValid() const { return m_context != EGL_NO_CONTEXT; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::string& error() const { return m_error; }

    // The framebuffer as RGBA rows, top row first.
    std::vector<uint8_t> readPixels() const;

private:
    bool fail(const char* what);

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    int m_width = 0;
    int m_height = 0;
    std::string m_error;
};
