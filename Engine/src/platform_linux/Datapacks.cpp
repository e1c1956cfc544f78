/*
 * Picks the datapack files for the current screen. The longer screen side selects a list in the
 * bundle's "resource" property list, and the packs found in the bundle are appended to the
 * caller's vector as full paths. A listed pack that is absent switches the search to the "default"
 * list. The key depends on isRetina, so detectDevice has to run first.
 */
#include "Platform.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

// A pack is a plain file directly in the bundle folder.
bool bundleHasPack(const Engine::cString& name, Engine::cString& path)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    // Filled in even when the check below fails, so path means something only on true.
    path = Platform::getResourcePath() + "/" + name;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The longer side of the screen as the pack list's key.
int screenKey()
{
    const Platform::sDeviceInfo& device = Platform::getDevice();
    const int modeSide = std::max(device.modeWidth, device.modeHeight);
    const float boundsSide = std::max(device.boundsWidth, device.boundsHeight);
    // An iphone6plus has sides 2208 and 736, which gives 736 * 2 = 1472; an ipad has 1024 for both
    // and keeps 1024.
    if (static_cast<float>(modeSide) != boundsSide)
        return static_cast<int>(Platform::isRetina() ? boundsSide * 2 : boundsSide);
    return modeSide;
}

} // namespace

void readDatapackList(std::vector<Engine::cString>& packs)
{
    std::vector<Engine::cString> missing;
    readDatapackList(packs, missing);
}

void readDatapackList(std::vector<Engine::cString>& packs, std::vector<Engine::cString>& missing)
{
    const Platform::cPlistValue& resource = Platform::getBundlePropertyList("resource");
    if (resource.isNone())
        return;

    const int key = screenKey();
    const Platform::cPlistValue& entry = resource[Engine::cString(key)];
    if (entry.isNone())
        Platform::log("[FileManager] Error, can't find datapack for key: %d", key);

    for (const auto& item : entry.items()) {
        const Engine::cString name = item.asString();
        Engine::cString path;
        if (bundleHasPack(name, path)) {
            packs.push_back(path);
            Platform::log("Datapack %s has been added", name.c_str());
            continue;
        }
        // The first absent pack ends the walk: with A, B, C listed and B absent, the result is A
        // plus the default packs, and C is not looked at.
        Platform::log("Can't find datapack %s in bundle", name.c_str());

        const Platform::cPlistValue& fallback = resource["default"];
        if (fallback.isNone())
            Platform::log("[FileManager] Error, can't find datapack for key: default");
        // With no default packs to try, the absent pack itself is reported.
        if (fallback.items().empty())
            missing.push_back(Platform::getResourcePath() + "/" + name);
        for (const auto& other : fallback.items()) {
            const Engine::cString otherName = other.asString();
            if (bundleHasPack(otherName, path)) {
                packs.push_back(path);
                Platform::log("Datapack %s has been added", otherName.c_str());
            } else {
                Platform::log("Can't find datapack %s in bundle", otherName.c_str());
                missing.push_back(Platform::getResourcePath() + "/" + otherName);
            }
        }
        return;
    }
}
