#include "tgn/ParseProfile.h"

#include "Platform.h"
#include "cProfile.h"

#include <set>

namespace tgn {

namespace {

bool s_initialised = false;
bool s_paused = false;
std::string s_objectId;

template <class T>
void addNames(std::set<std::string>& names)
{
    for (const auto& entry : Engine::cProfile::sProps<T>::m_props)
        names.insert(entry.first);
}

} // namespace

bool parseProfileStart(const std::string& objectId)
{
    const Platform::cPlistValue& config = Platform::getBundlePropertyList("config");
    if (!config.has("ParseAppID") || !config.has("ParseClientId")) {
        s_initialised = false;
        return false;
    }
    // A new mirror object gets a local id once; a stored one is kept.
    s_objectId = objectId.empty() ? "local-" + Platform::getVendorId() : objectId;
    s_initialised = true;
    s_paused = false;
    Platform::log("(II) parse: profile mirror started");
    return true;
}

void parseProfileSave(const std::map<std::string, std::string>& values)
{
    if (!s_initialised)
        return;
    std::set<std::string> names;
    for (const auto& entry : values)
        names.insert(entry.first);
    addNames<float>(names);
    addNames<double>(names);
    addNames<int>(names);
    addNames<unsigned int>(names);
    addNames<long>(names);
    addNames<unsigned long>(names);
    addNames<long long>(names);
    addNames<Engine::cColor>(names);
    addNames<bool>(names);
    addNames<unsigned short>(names);
    addNames<Engine::cVector2>(names);
    addNames<Engine::cString>(names);
    addNames<Engine::cWString>(names);
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : ", ") + name;
    Platform::log("(II) parse: profile save, %zu keys: %.900s", names.size(), list.c_str());
}

void parseOnPause()
{
    s_paused = true;
}

void parseOnResume()
{
    s_paused = false;
}

bool parseIsInitialised()
{
    return s_initialised;
}

const std::string& parseObjectId()
{
    return s_objectId;
}

void parseProfileStop()
{
    s_initialised = false;
    s_paused = false;
    s_objectId.clear();
}

} // namespace tgn
