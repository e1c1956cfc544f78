/*
 * Holds the simulated device and the facts derived from it. setDevice replaces the description,
 * but the system version, memory class, retina and iPad values are cached and change only in
 * detectDevice, so that has to run after each setDevice. The headless flag and the run seed are
 * separate settings that detectDevice leaves alone.
 */
#include "Platform.h"
#include "helpers/cChartboostGlue.h"

#include <algorithm>

namespace {

constexpr uint64_t MiB = 1024ull * 1024ull;

Platform::sDeviceInfo makePreset(const char* name, int modeW, int modeH, float boundsW, float boundsH, float scale,
                                 uint64_t memory, const char* model, const char* hardware)
{
    Platform::sDeviceInfo d;
    d.name = name;
    d.systemVersion = 6.1f;
    d.memoryBytes = memory;
    d.modeWidth = modeW;
    d.modeHeight = modeH;
    d.boundsWidth = boundsW;
    d.boundsHeight = boundsH;
    d.scale = scale;
    d.model = model;
    d.hardwareModel = hardware;
    return d;
}

Platform::sDeviceInfo& currentDevice()
{
    // Index 1 is iphone5, the device in use until setDevice is called. This is a copy, so the
    // presets stay unchanged.
    static Platform::sDeviceInfo device = Platform::getDevicePresets()[1];
    return device;
}

float s_systemVersion = 0;
int s_memoryClass = 1;
bool s_retina = false;
bool s_iPad = false;
bool s_iPad2 = false;
bool s_headless = false;

} // namespace

namespace Platform {

const std::vector<sDeviceInfo>& getDevicePresets()
{
    static const std::vector<sDeviceInfo> presets = {
        makePreset("iphone4", 640, 960, 320, 480, 2, 512 * MiB, "iPhone", "iPhone3,1"),
        makePreset("iphone5", 640, 1136, 320, 568, 2, 1024 * MiB, "iPhone", "iPhone5,2"),
        makePreset("iphone6plus", 1242, 2208, 414, 736, 3, 1024 * MiB, "iPhone", "iPhone7,1"),
        makePreset("ipad", 1024, 768, 1024, 768, 1, 512 * MiB, "iPad", "iPad2,1"),
        makePreset("ipad-retina", 2048, 1536, 1024, 768, 2, 1024 * MiB, "iPad", "iPad3,4"),
    };
    return presets;
}

bool findDevicePreset(const cString& name, sDeviceInfo& out)
{
    for (const auto& preset : getDevicePresets()) {
        if (preset.name == name) {
            out = preset;
            return true;
        }
    }
    return false;
}

void setDevice(const sDeviceInfo& device)
{
    currentDevice() = device;
}

const sDeviceInfo& getDevice()
{
    return currentDevice();
}

void detectDevice()
{
    const sDeviceInfo& device = currentDevice();
    s_systemVersion = device.systemVersion;

    const uint64_t memory = device.memoryBytes;
    log("physical memory: %llu", static_cast<unsigned long long>(memory));
    // The limits are inclusive: 512 MiB is still class 1, 1024 MiB is class 2.
    if (memory <= 256 * MiB) {
        s_memoryClass = 0;
        log("RAM_LOW");
    } else if (memory <= 512 * MiB) {
        s_memoryClass = 1;
        log("RAM_NORMAL");
    } else {
        s_memoryClass = 2;
        log("RAM_BIG");
    }

    // Cleared first, so that a switch to an older system does not keep flags from an earlier
    // device.
    s_retina = false;
    s_iPad2 = false;
    // The float 3.2 widens to about 3.20000005, so a 3.2 system passes this test.
    if (static_cast<double>(s_systemVersion) > 3.2) {
        s_retina = device.scale >= 2;
        const cString& hw = device.hardwareModel;
        s_iPad2 = hw == "iPad2,1" || hw == "iPad2,2" || hw == "iPad2,3";
    }
    // Matched by prefix, so a longer model text that begins with iPad counts too; the system
    // version plays no part.
    s_iPad = device.model.compare(0, 4, "iPad") == 0;

    initChartboost();
}

float getOSVersion()
{
    return s_systemVersion;
}

int getMemoryClass()
{
    return s_memoryClass;
}

bool isRetina()
{
    return s_retina;
}

bool isIPad()
{
    return s_iPad;
}

bool isIPad2()
{
    return s_iPad2;
}

void setHeadless(bool headless)
{
    s_headless = headless;
}

bool isHeadless()
{
    return s_headless;
}

namespace {
bool s_seeded = false;
uint32_t s_seed = 0;
} // namespace

void setRunSeed(bool seeded, uint32_t seed)
{
    s_seeded = seeded;
    s_seed = seed;
}

bool getRunSeed(uint32_t& seed)
{
    // Written even when the result is false, so the caller has to check the result before using
    // the seed.
    seed = s_seed;
    return s_seeded;
}

} // namespace Platform
