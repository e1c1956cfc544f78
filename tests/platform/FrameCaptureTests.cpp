// The screenshot writer: whole files, also when two writers share a name.

#include "FrameCapture.h"

#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <vector>

namespace fs = std::filesystem;

TEST(FrameCapture, TwoWritersOfOneNameEachWriteAWholePicture)
{
    TempFolders folders;
    const std::string path = folders.root() + "/shots/frame.png";
    const int width = 64, height = 48;
    // Four bytes per pixel, 64 * 48 * 4 = 12288 in all. Both pictures are opaque and of one
    // colour, so a file mixing the two writers equals neither.
    std::vector<uint8_t> red(static_cast<size_t>(width) * height * 4), blue(red.size());
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 255;
        red[i + 3] = 255;
        blue[i + 2] = 255;
        blue[i + 3] = 255;
    }
    // Failures are counted and returned through the future, leaving the checks to the main thread.
    const auto writer = [&](const std::vector<uint8_t>& rgba) {
        int failures = 0;
        for (int i = 0; i < 60; ++i)
            failures += writePng(path, width, height, rgba) ? 0 : 1;
        return failures;
    };
    // launch::async forces real threads; the default policy may defer each writer until get(),
    // running them one after the other.
    auto first = std::async(std::launch::async, writer, std::cref(red));
    auto second = std::async(std::launch::async, writer, std::cref(blue));
    EXPECT_EQ(first.get(), 0);
    EXPECT_EQ(second.get(), 0);

    int w = 0, h = 0;
    std::vector<uint8_t> read;
    ASSERT_TRUE(readPng(path, w, h, read));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    // Either writer may finish last, so both colours are right.
    EXPECT_TRUE(read == red || read == blue);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folders.root() + "/shots"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>({"frame.png"})) << "no temporary stays";
}
