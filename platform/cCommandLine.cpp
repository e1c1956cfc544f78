/*
 * Turns the argument list into an sRunOptions, checking each value as it is met. parseCommandLine
 * walks the arguments from left to right; the helpers convert numbers, seconds, paths and dates,
 * and leave their output alone when they refuse a text. The first bad option ends the parse with a
 * reason in error, but what earlier options wrote stays in options, so a caller should not use
 * them after a failure. When an option is repeated, the last one wins.
 */
#include "cCommandLine.h"

#include "InputScript.h"
#include "Platform.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

const char* commandLineUsage()
{
    return "usage: brickguard [options]\n"
           "  --bundle DIR        installed data: packs and property lists\n"
           "  --documents DIR     the writable folder\n"
           "  --device NAME       iphone4, iphone5 (default), iphone6plus, ipad, ipad-retina\n"
           "  --headless          no window\n"
           "  --frames N          stop after N frames\n"
           "  --screenshot FILE   write the last frame as PNG\n"
           "  --script FILE       feed timed input from FILE\n"
           "  --fixed-dt SECONDS  run every frame with this time step\n"
           "  --seed N            seed every random generator\n"
           "  --wall-clock YYYY-MM-DDTHH:MM:SS\n"
           "                      start a simulated wall clock at that local time\n"
           "  --wait-limit S      a script's wait line gives up after S seconds (default 60)\n";
}

namespace {

// Decimal digits only (no sign, no blanks), within lo..hi.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out)
{
    // Eighteen digits always fit a long long, so strtoll cannot overflow here. The digit test also
    // refuses what strtoll would accept, such as "+5" or " 5"; leading zeros pass, so "007" is 7.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Accepts what strtod reads, exponents included: "1e-2" is 0.01. The whole text must be used up,
// so "1/60" is refused at the slash, and the finite test keeps out "nan" and "inf".
bool parseSeconds(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || v <= 0 || v > 1)
        return false;
    out = v;
    return true;
}

// A path option, made absolute against the working directory now, so that
// nothing later depends on how it was written.
bool absolutePath(const std::string& option, std::string& path, std::string& error)
{
    std::error_code failure;
    // This neither needs the path to exist nor touches it; whether it can be used is found out
    // later.
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    if (failure) {
        error = option + " " + path + ": " + failure.message();
        return false;
    }
    path = absolute.string();
    return true;
}

} // namespace

bool parseLocalDateTime(const std::string& text, int64_t& micros)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    // The exact length is tested first, which makes the fixed positions below valid to index.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return false;
    // sscanf's %2d would also take a sign or a leading blank, such as "+1" for a month, so every
    // position but the separators must be a digit.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && (text[i] < '0' || text[i] > '9'))
            return false;
    // The trailing %c would make a seventh conversion if anything followed the seconds; exactly
    // six means the text ended there.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &tail) != 6)
        return false;
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets the C library work out whether daylight saving time applies on that
    // date.
    local.tm_isdst = -1;
    // For example 2023-02-30 comes back as 2 March, so its day no longer matches, while 2024-02-29
    // is unchanged and passes.
    const std::time_t seconds = std::mktime(&local);
    // mktime normalises a day past the month's end: such a date is refused.
    if (seconds == static_cast<std::time_t>(-1) || local.tm_mday != day || local.tm_mon != month - 1)
        return false;
    micros = static_cast<int64_t>(seconds) * 1000000;
    return true;
}

bool parseCommandLine(const std::vector<std::string>& args, sRunOptions& options, std::string& error)
{
    // The first element is already treated as an option, so args must not include the program's
    // own name.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument as the value and moves i past it, so the loop doesn't read it as
        // an option. The argument is taken whatever it looks like: after --device, "--headless"
        // would be a device name. An empty one counts as missing.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad option later in the list still makes the call
            // fail.
            options.help = true;
        } else if (arg == "--headless") {
            // The second flag keeps startPlatform from replacing this choice with its own look at
            // the display.
            options.headless = options.headlessForced = true;
        } else if (arg == "--bundle") {
            if (!value(options.bundleDir) || !absolutePath(arg, options.bundleDir, error))
                return false;
        } else if (arg == "--documents") {
            if (!value(options.documentsDir) || !absolutePath(arg, options.documentsDir, error))
                return false;
        } else if (arg == "--device") {
            if (!value(v))
                return false;
            Platform::sDeviceInfo device;
            // Looked up only to refuse an unknown name early; the name is what is kept, and
            // startPlatform finds the preset again.
            if (!Platform::findDevicePreset(v, device)) {
                error = "unknown device " + v;
                return false;
            }
            options.device = v;
        } else if (arg == "--frames") {
            long long n = 0;
            if (!value(v))
                return false;
            // The upper limit is the largest 32-bit int, which makes the cast below exact. Zero is
            // refused; no limit is expressed by leaving the option out, which keeps -1.
            if (!parseInt(v, 1, 2147483647LL, n)) {
                error = "--frames takes a count of frames from 1 to 2147483647";
                return false;
            }
            options.frames = static_cast<int>(n);
        } else if (arg == "--screenshot") {
            if (!value(options.screenshot))
                return false;
            if (!isScreenshotName(options.screenshot)) {
                error = "--screenshot takes a file name ending in .png";
                return false;
            }
            if (!absolutePath(arg, options.screenshot, error))
                return false;
        } else if (arg == "--script") {
            if (!value(options.script) || !absolutePath(arg, options.script, error))
                return false;
        } else if (arg == "--fixed-dt") {
            if (!value(v))
                return false;
            if (!parseSeconds(v, options.fixedDt)) {
                error = "--fixed-dt takes seconds above 0 and at most 1";
                return false;
            }
        } else if (arg == "--seed") {
            long long n = 0;
            if (!value(v))
                return false;
            if (!parseInt(v, 0, 0xFFFFFFFFLL, n)) {
                error = "--seed takes a number from 0 to 4294967295";
                return false;
            }
            // Zero is a valid seed, so a separate flag tells a given seed from none.
            options.seeded = true;
            options.seed = static_cast<uint32_t>(n);
        } else if (arg == "--wait-limit") {
            long long n = 0;
            if (!value(v))
                return false;
            // The limit of 86400 seconds is one day.
            if (!parseInt(v, 1, 86400, n)) {
                error = "--wait-limit takes seconds from 1 to 86400";
                return false;
            }
            options.waitLimit = static_cast<double>(n);
        } else if (arg == "--wall-clock") {
            if (!value(v))
                return false;
            if (!parseLocalDateTime(v, options.wallClockMicros)) {
                error = "--wall-clock takes a local time YYYY-MM-DDTHH:MM:SS from 1970 on";
                return false;
            }
            // A flag of its own is needed because 0 microseconds is itself a valid start time.
            options.wallClockSet = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}
