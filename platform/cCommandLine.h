#pragma once
// The options every run of the program takes.

#include <cstdint>
#include <string>
#include <vector>

struct sRunOptions {
    std::string bundleDir;       // --bundle DIR; empty: the bundle the build produced
    std::string documentsDir;    // --documents DIR; empty: $XDG_DATA_HOME/<bundle id>/Documents
    std::string device = "iphone5";
    bool headless = false;       // --headless, or no display available
    bool headlessForced = false; // --headless was given
    int frames = -1;             // --frames N; -1 runs until quit
    std::string screenshot;      // --screenshot FILE.png: the last frame
    std::string script;          // --script FILE: timed platform input
    double fixedDt = 0;          // --fixed-dt SECONDS; 0 uses the real clock
    bool seeded = false;
    uint32_t seed = 0;           // --seed N
    bool wallClockSet = false;
    int64_t wallClockMicros = 0; // --wall-clock YYYY-MM-DDTHH:MM:SS (local time)
    double waitLimit = 60;       // --wait-limit S: a script's wait line, wall-clock seconds
    bool help = false;
};

// Parses argv; on a bad option answers false with the reason in error.
bool parseCommandLine(const std::vector<std::string>& args, sRunOptions& options, std::string& error);

// A local date and time "YYYY-MM-DDTHH:MM:SS" (the zone TZ names) as
// microseconds since 1970; false when the text is not such a time.
bool parseLocalDateTime(const std::string& text, int64_t& micros);

// The text --help prints.
const char* commandLineUsage();
