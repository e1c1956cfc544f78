#pragma once
// A headless GL ES 1.1 context for rendering tests. Each test gets a fresh
// pbuffer; its frame is written to build/test-output/<Suite>.<Test>.png.

#include "cHeadlessContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct sRGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const sRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& os, const sRGBA& c);

// True when every channel differs by at most tolerance.
bool nearColor(const sRGBA& a, const sRGBA& b, int tolerance = 2);

class GLTestFixture : public ::testing::Test {
protected:
    // Framebuffer size of the test; override before SetUp runs.
    int m_width = 128;
    int m_height = 128;
    // Written on TearDown unless a test turns it off.
    bool m_savePng = true;

    void SetUp() override;
    void TearDown() override;

    // Pixel in framebuffer coordinates, origin top-left (as in a screenshot).
    sRGBA pixel(int x, int y);
    // The whole frame, RGBA rows top first.
    std::vector<uint8_t> frame();
    // Writes the frame now; answers the path written.
    std::string savePng(const std::string& suffix = std::string());

    cHeadlessContext m_context;
};

// build/test-output/<Suite>.<Test><suffix>.png for the running test.
std::string testOutputPath(const std::string& suffix = std::string(), const char* extension = ".png");
