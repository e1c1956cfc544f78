#pragma once
// The texture a layout element names, for the drawing objects' readers.

#include "Platform.h"
#include "cString.h"
#include "cTexture.h"
#include "iResourceManager.h"

// Null without a resource manager, and (with one "(WW)" line) when the name
// is registered as another kind of resource, which the manager refuses.
inline Engine::cTexture* layoutTexture(Engine::iResourceManager* resources, const Engine::cString& name)
{
    if (!resources)
        return nullptr;
    try {
        return resources->getTexture(name);
    } catch (const char* error) {
        Platform::log("(WW) Texture '%s': %s", name.c_str(), error ? error : "refused");
        return nullptr;
    }
}
