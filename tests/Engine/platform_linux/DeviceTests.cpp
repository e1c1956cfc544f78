/*
 * Covers what the platform layer derives from touches and from the device it runs as. The touch
 * test feeds positions and reads back which of them were stored. The others make a device
 * description current, run the detection through the fixture, and check the memory class, the
 * retina and iPad flags and the logged lines. Several of them change single fields of a preset to
 * reach a limit that the presets do not hit.
 */
#include "PlatformFixture.h"

#include <vector>

namespace {

constexpr uint64_t MiB = 1024ull * 1024ull;

class DeviceTest : public PlatformFixture {};

TEST_F(DeviceTest, TapSlopIgnoresPointsInsideTheRadiusUntilOneReachesIt)
{
    // A radius of 0 ends any slop still active, so the next point is stored as it is. Without
    // this, a slop left by an earlier test could swallow the starting position.
    Platform::beginTapSlop(0);
    Platform::setTouchPosition(100, 100);
    Platform::beginTapSlop(10);

    struct Step {
        int x, y;
        int expectX, expectY;
    };
    // The steps build on each other: each runs with the position and slop that the one before
    // left. The squared distance from (100, 100) is compared with the squared radius, 100.
    const std::vector<Step> steps = {
        {105, 105, 100, 100},  // squared distance 50 < 100: ignored
        {109, 100, 100, 100},  // 81: ignored
        {110, 100, 110, 100},  // 100 is not below 100: stored, slop ends
        {111, 101, 111, 101},  // no slop any more: every point is stored
    };
    for (const auto& s : steps) {
        Platform::setTouchPosition(s.x, s.y);
        // Starts outside the expected values, so an output that was not written shows up.
        int x = -1, y = -1;
        Platform::getTouchPosition(x, y);
        EXPECT_EQ(x, s.expectX) << "after (" << s.x << ", " << s.y << ")";
        EXPECT_EQ(y, s.expectY) << "after (" << s.x << ", " << s.y << ")";
    }

    // The anchor is the position stored when the slop begins.
    Platform::beginTapSlop(5);
    // From the anchor (111, 101) this is 3 right and 3 down: 9 + 9 = 18 is below 25, so the point
    // is ignored.
    Platform::setTouchPosition(114, 104);
    int x = 0, y = 0;
    Platform::getTouchPosition(x, y);
    EXPECT_EQ(x, 111);
    EXPECT_EQ(y, 101);
    Platform::beginTapSlop(0);
    // With radius 0 even a move by one pixel is stored, since 1 is not below 0.
    Platform::setTouchPosition(112, 101);
    Platform::getTouchPosition(x, y);
    EXPECT_EQ(x, 112);
}

TEST_F(DeviceTest, MemoryClassLimits)
{
    struct Case {
        uint64_t bytes;
        int memoryClass;
        const char* line;
    };
    // Both limits belong to the lower class: exactly 256 MiB is still low and exactly 512 MiB
    // still normal, and one byte more moves up a class.
    const std::vector<Case> cases = {
        {64 * MiB, 0, "RAM_LOW"},
        {256 * MiB, 0, "RAM_LOW"},
        {256 * MiB + 1, 1, "RAM_NORMAL"},
        {512 * MiB, 1, "RAM_NORMAL"},
        {512 * MiB + 1, 2, "RAM_BIG"},
        {1024 * MiB, 2, "RAM_BIG"},
    };
    for (const auto& c : cases) {
        // Any preset would do as a base, as only the memory size is varied.
        Platform::sDeviceInfo device = Platform::getDevicePresets()[0];
        device.memoryBytes = c.bytes;
        m_log->clear();
        useDevice(device);
        // The whole log is compared, so detection must write these two lines, in this order, and
        // nothing else.
        const std::vector<std::string> expected = {"physical memory: " + std::to_string(c.bytes), c.line};
        EXPECT_EQ(m_log->lines(), expected) << c.bytes;
        EXPECT_EQ(Platform::getMemoryClass(), c.memoryClass) << c.bytes;
    }
}

TEST_F(DeviceTest, PresetsAndTheFlagsDetectedFromThem)
{
    struct Case {
        const char* preset;
        int modeWidth, modeHeight;
        float scale;
        const char* memoryLine;
        bool retina, iPad, iPad2;
    };
    const std::vector<Case> cases = {
        {"iphone4", 640, 960, 2, "RAM_NORMAL", true, false, false},
        {"iphone5", 640, 1136, 2, "RAM_BIG", true, false, false},
        {"iphone6plus", 1242, 2208, 3, "RAM_BIG", true, false, false},
        {"ipad", 1024, 768, 1, "RAM_NORMAL", false, true, true},
        {"ipad-retina", 2048, 1536, 2, "RAM_BIG", true, true, false},
    };
    // A preset added without a row here fails at once instead of going untested.
    ASSERT_EQ(Platform::getDevicePresets().size(), cases.size());
    for (const auto& c : cases) {
        m_log->clear();
        usePreset(c.preset);
        const auto& d = Platform::getDevice();
        EXPECT_EQ(d.name, c.preset);
        EXPECT_EQ(d.modeWidth, c.modeWidth) << c.preset;
        EXPECT_EQ(d.modeHeight, c.modeHeight) << c.preset;
        EXPECT_FLOAT_EQ(d.scale, c.scale) << c.preset;
        EXPECT_FLOAT_EQ(Platform::getOSVersion(), 6.1f) << c.preset;
        EXPECT_TRUE(m_log->contains(c.memoryLine)) << c.preset << "\n" << m_log->text();
        EXPECT_EQ(Platform::isRetina(), c.retina) << c.preset;
        EXPECT_EQ(Platform::isIPad(), c.iPad) << c.preset;
        EXPECT_EQ(Platform::isIPad2(), c.iPad2) << c.preset;
    }

    // A failed lookup must leave the caller's structure as it was, not half filled.
    Platform::sDeviceInfo unknown;
    unknown.name = "unchanged";
    EXPECT_FALSE(Platform::findDevicePreset("iphone3g", unknown));
    EXPECT_EQ(unknown.name, "unchanged");
}

TEST_F(DeviceTest, OldSystemsReportNeitherRetinaNorIPad2)
{
    Platform::sDeviceInfo device;
    ASSERT_TRUE(Platform::findDevicePreset("ipad", device));
    // Scale 2 is enough for retina from system 4.0 on, as the loop below shows, so with 3.1 it is
    // the version that turns the flag off. The iPad flag does not depend on it.
    device.scale = 2;
    device.systemVersion = 3.1f;
    useDevice(device);
    EXPECT_FALSE(Platform::isRetina());
    EXPECT_FALSE(Platform::isIPad2());
    EXPECT_TRUE(Platform::isIPad());

    for (const char* hw : {"iPad2,2", "iPad2,3"}) {
        device.systemVersion = 4.0f;
        device.hardwareModel = hw;
        useDevice(device);
        EXPECT_TRUE(Platform::isRetina()) << hw;
        EXPECT_TRUE(Platform::isIPad2()) << hw;
    }
    // The model is compared exactly, not by its "iPad2" beginning: "iPad2,2" and "iPad2,3" count,
    // "iPad2,4" does not.
    device.hardwareModel = "iPad2,4";
    useDevice(device);
    EXPECT_FALSE(Platform::isIPad2());
}

} // namespace
