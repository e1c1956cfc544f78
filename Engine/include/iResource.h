#pragma once
// The interface of every resource shared by name: a kind, the name it was
// requested by and a use count.

#include "cString.h"

namespace Engine {

class iResource {
public:
    enum eResourceType {
        RT_TEXTURE = 0,
        RT_XML = 1,
        RT_FONT = 2,
        RT_SHADER = 3,
        RT_SOUND = 4,
        RT_MESH = 5,
        RT_ANIMATION = 6,
        RT_UNKNOWN = 8,  // an extension of no known type
    };

    virtual ~iResource() = default;

    virtual eResourceType getType() const = 0;
    // Frees the GPU or decoded data; the object and its registration stay.
    virtual void unload() = 0;
    // Loads the data again after unload.
    virtual void reload() = 0;
    // One more use; returns the resource.
    virtual iResource* addRef() = 0;
    // Gives one use back; true when no user is left.
    virtual bool release() = 0;
    virtual bool isUsed() const = 0;
    virtual const cString& getName() const = 0;
};

} // namespace Engine
