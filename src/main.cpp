// The program entry: reads the run options, brings the platform layer up,
// fills the start record with the game's callbacks and runs the engine.

#include "EngineLinux/cEngine.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "PlatformStart.h"
#include "shell/cGameAppController.h"
#include "cOSAppController.h"

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    installUncaughtExceptionHandler();
    // The environment's locale is taken for everything first, then numbers go back to "C". In the
    // other order LC_ALL would overwrite the numeric setting, and a locale with a decimal comma
    // could misread "1.5".
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    sRunOptions options;
    std::string error;
    // The list starts after the program name. Refused options end with code 2, a failed platform
    // start with 1.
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

    Engine::sStartParams params;
    params.initCallback = cApp::onInit;
    params.shutdownCallback = cApp::onShutdown;
    params.userData = nullptr;
    params.flag = true;
    params.value = 0;

    sShellOptions shell = shellOptionsFrom(options);
    shell.controllerFactory = cGameAppController::make;
    // The loop keeps its own copy of the shell options, so the controller factory has to be set
    // before this line.
    Engine::setApplicationLoop([shell](Engine::cEngine& engine) { return runApplication(engine, shell); });

    std::unique_ptr<Engine::cEngine> engine(Engine::createEngine(params));
    const int code = engine->run();
    // The engine is destroyed before the application is released, and its exit code is saved
    // first.
    engine.reset();
    releaseApplication();
    return code;
}
