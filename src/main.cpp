// The program entry.

#include "Platform.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "logic/cSettings.h"
#include "logic/cStringManager.h"
#include "platform/PlatformStart.h"
#include "resource/cResourceManager.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds the engine's stores in their start-up order over the bundle's packs
// and the documents folder, reports what they read, and takes them down again
// in reverse order (the settings are saved on the way).
bool startStores()
{
    try {
        const Engine::cString extension = (Platform::isRetina() || Platform::isIPad()) ? "pack_hd" : "pack";
        auto files = std::make_unique<Engine::cFileManager>("", extension);
        auto resources = std::make_unique<Engine::cResourceManager>();
        auto constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        auto settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
        auto strings = std::make_unique<Engine::cStringManager>();

        int width = 0, height = 0;
        constants->getInt("graphics", "width", width, 1024);
        constants->getInt("graphics", "height", height, 768);
        const Engine::cString loading(strings->translate(Engine::cWString(L"Loading...")));
        Platform::log("(II) brickguard: common folder %s", files->getCommonPath().c_str());
        Platform::log("(II) brickguard: virtual screen %dx%d, \"Loading...\" reads \"%s\"", width, height,
                      loading.c_str());
    } catch (const char* error) {
        Platform::log("(EE) brickguard: start-up failed: %s", error);
        return false;
    } catch (const std::string& error) {
        Platform::log("(EE) brickguard: start-up failed: %s", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    sRunOptions options;
    std::string error;
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "brickguard: %s\n%s", error.c_str(), commandLineUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(commandLineUsage(), stdout);
        return 0;
    }
    if (!startPlatform(options))
        return 1;
    Platform::log("(II) brickguard: platform layer started");
    return startStores() ? 0 : 1;
}
