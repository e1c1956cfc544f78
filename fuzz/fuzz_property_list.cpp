// Property lists ("config", "resource", "Info") are read from the bundle, in
// XML or binary form: the bytes become "config.plist", and every value of
// what was read is asked for in each of its forms.

#include "FuzzFolders.h"
#include "Platform.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string s_root;

void visit(const Platform::cPlistValue& value, int depth)
{
    if (depth > 200)
        std::abort();   // the reader bounds the nesting well below this
    (void)value.asBool();
    (void)value.asInt();
    (void)value.asReal();
    (void)value.asString();
    (void)value["key"];
    for (const auto& item : value.items())
        visit(item, depth + 1);
    for (const auto& entry : value.entries()) {
        if (!value.has(entry.first) || &value[entry.first] != &entry.second)
            std::abort();
        visit(entry.second, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-plist");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::writeFile(s_root + "/bundle/config.plist", std::string(reinterpret_cast<const char*>(data), size));
    Platform::reloadBundlePropertyLists();
    visit(Platform::getBundlePropertyList("config"), 0);
    return 0;
}
