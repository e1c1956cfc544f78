#pragma once
// The registry of loaded resources, reached through its singleton pointer.

#include "cSingleton.h"
#include "cString.h"

namespace Engine {

class iResource;
class iXML;

class iResourceManager : public cSingleton<iResourceManager> {
public:
    ~iResourceManager() override = default;

    // Removes the resource from every table; an unregistered one is ignored.
    virtual void forget(iResource* resource) = 0;
    // The same by name: the next request of that name loads it again.
    virtual void forget(const cString& name) = 0;
    // The document of that file (text or binary XML), loaded on first use and
    // registered by name with one more use; null when the file does not exist.
    virtual iXML* getXML(const cString& name) = 0;
};

} // namespace Engine
