// "identifiers.txt" in the writable folder is outside input: whatever it
// holds, the vendor and advertising identifiers are UUID texts, a value that
// was one is kept, and the file read again gives the same two.

#include "FuzzFolders.h"
#include "Platform.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string s_root;
bool s_second = false;

bool isUuid(const std::string& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-identifiers");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(s_root + "/documents/identifiers.txt", input);
    // The identifiers are kept per folder name: a new spelling of the same
    // folder reads the file again.
    const auto useFolder = [] {
        s_second = !s_second;
        Platform::setDocumentsPath(s_root + (s_second ? "/documents" : "/documents/."));
    };
    useFolder();
    const std::string vendor = Platform::getVendorId();
    const std::string advertising = Platform::getAdvertisingId();
    if (!isUuid(vendor) || !isUuid(advertising))
        std::abort();
    // A single line "vendor=<uuid>" is taken as it is.
    std::string stored;
    int storedLines = 0;
    for (size_t at = 0; at <= input.size();) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(at, end - at);
        if (line.rfind("vendor=", 0) == 0 && isUuid(line.substr(7))) {
            stored = line.substr(7);
            ++storedLines;
        }
        at = end + 1;
    }
    if (storedLines == 1 && vendor != stored)
        std::abort();
    useFolder();
    if (Platform::getVendorId() != vendor || Platform::getAdvertisingId() != advertising)
        std::abort();
    return 0;
}
