/*
 * Turns the parsed run options into a configured platform layer. The device preset, the bundle
 * folder and the documents folder are checked first, and a failure logs one line and returns
 * before a Platform setter has been called. Then the setters run, the generators are seeded if a
 * seed was given, and the closing log lines read the paths back from Platform, so they show what
 * is in force even where an option was empty.
 */
#include "PlatformStart.h"

#include "Platform.h"
#include "external/Spark/Particles/CRandom.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace {

// The folder of the writable files inside the documents folder. Named here,
// not by the data packs, so that damaged data never moves the user's files.
const char* const kApplicationDirectory = "brickguard";

bool displayAvailable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool isFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder when it is missing; false when it is no folder afterwards.
bool makeFolder(const std::string& path, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The folder test decides, not the result of create_directories, which also answers false for
    // a folder that already existed.
    if (isFolder(path))
        return true;
    error = ec ? ec.message() : "not a folder";
    return false;
}

} // namespace

bool startPlatform(sRunOptions& options)
{
    Platform::sDeviceInfo device;
    if (!Platform::findDevicePreset(options.device, device)) {
        Platform::log("(EE) unknown device %s", options.device.c_str());
        return false;
    }
    // Without --headless this overwrites the flag in the caller's options: one non-empty display
    // variable is enough for a windowed run.
    if (!options.headlessForced)
        options.headless = !displayAvailable();

    if (!options.bundleDir.empty() && !isFolder(options.bundleDir)) {
        Platform::log("(EE) brickguard: the bundle %s is not a folder", options.bundleDir.c_str());
        return false;
    }
    std::string error;
    if (!options.documentsDir.empty() && !makeFolder(options.documentsDir, error)) {
        Platform::log("(EE) brickguard: the documents folder %s cannot be created (%s)", options.documentsDir.c_str(),
                      error.c_str());
        return false;
    }

    Platform::setHeadless(options.headless);
    if (!options.bundleDir.empty())
        Platform::setResourcePath(options.bundleDir);
    if (!options.documentsDir.empty())
        Platform::setDocumentsPath(options.documentsDir);
    Platform::setApplicationDirectory(kApplicationDirectory);
    Platform::setDevice(device);
    Platform::setRunSeed(options.seeded, options.seed);
    // The two generators keep separate state, so each needs the seed.
    if (options.seeded) {
        std::srand(options.seed);
        Engine::GetRandom().Seed(options.seed);  // the particle kit's own generator
    }

    Platform::log("(II) brickguard: bundle %s", Platform::getResourcePath().c_str());
    Platform::log("(II) brickguard: bundle id %s", Platform::getBundleId().c_str());
    Platform::log("(II) brickguard: documents %s", Platform::getDocumentsPath().c_str());
    Platform::log("(II) brickguard: device %s, %dx%d pixels, scale %g, %s", device.name.c_str(),
                  device.modeWidth, device.modeHeight, static_cast<double>(device.scale),
                  options.headless ? "headless" : "windowed");
    return true;
}
