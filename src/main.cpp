// The program entry.

#include "Platform.h"
#include "platform/PlatformStart.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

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
    return 0;
}
