#pragma once
// Read-only tuning values of the engine and the game, addressed by section
// and key. Every getter answers true when the key was present.

#include "cColor.h"
#include "cSingleton.h"
#include "cString.h"
#include "cVector3.h"

#include <cstdint>

namespace Engine {

class iConstants : public cSingleton<iConstants> {
public:
    ~iConstants() override = default;

    // A missing key yields the default and is stored with the default's text.
    virtual bool getBool(const cString& section, const cString& key, bool& out, bool def) = 0;
    virtual bool getInt(const cString& section, const cString& key, int& out, int def) = 0;
    virtual bool getUInt(const cString& section, const cString& key, unsigned int& out, unsigned int def) = 0;
    virtual bool getLong(const cString& section, const cString& key, int32_t& out, int32_t def) = 0;
    virtual bool getULong(const cString& section, const cString& key, uint32_t& out, uint32_t def) = 0;
    virtual bool getFloat(const cString& section, const cString& key, float& out, float def) = 0;

    // A missing key leaves the output unchanged and is stored with an empty text.
    virtual bool getColor(const cString& section, const cString& key, cColor& out) = 0;
    virtual bool getVector3(const cString& section, const cString& key, cVector3& out) = 0;
    virtual bool getString(const cString& section, const cString& key, cString& out) = 0;
    virtual bool getWString(const cString& section, const cString& key, cWString& out) = 0;
};

} // namespace Engine
