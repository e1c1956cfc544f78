#pragma once
// Values kept between runs, addressed by section and key. A getter answers
// true when the key was present; otherwise it leaves the output unchanged
// and creates the key with an empty value. Setters create what is missing.

#include "cColor.h"
#include "cSingleton.h"
#include "cString.h"
#include "cVector3.h"

#include <cstdint>

namespace Engine {

class iSettings : public cSingleton<iSettings> {
public:
    ~iSettings() override = default;

    virtual bool getBool(const cString& section, const cString& key, bool& out) = 0;
    virtual void setBool(const cString& section, const cString& key, bool value) = 0;
    virtual bool getInt(const cString& section, const cString& key, int& out) = 0;
    virtual void setInt(const cString& section, const cString& key, int value) = 0;
    virtual bool getUInt(const cString& section, const cString& key, unsigned int& out) = 0;
    virtual void setUInt(const cString& section, const cString& key, unsigned int value) = 0;
    virtual bool getLong(const cString& section, const cString& key, int32_t& out) = 0;
    virtual void setLong(const cString& section, const cString& key, int32_t value) = 0;
    virtual bool getULong(const cString& section, const cString& key, uint32_t& out) = 0;
    virtual void setULong(const cString& section, const cString& key, uint32_t value) = 0;
    virtual bool getFloat(const cString& section, const cString& key, float& out) = 0;
    virtual void setFloat(const cString& section, const cString& key, float value) = 0;
    virtual bool getVector3(const cString& section, const cString& key, cVector3& out) = 0;
    virtual void setVector3(const cString& section, const cString& key, const cVector3& value) = 0;
    virtual bool getString(const cString& section, const cString& key, cString& out) = 0;
    virtual void setString(const cString& section, const cString& key, const cString& value) = 0;
    virtual bool getWString(const cString& section, const cString& key, cWString& out) = 0;
    virtual void setWString(const cString& section, const cString& key, const cWString& value) = 0;
    virtual bool getColor(const cString& section, const cString& key, cColor& out) = 0;
    virtual void setColor(const cString& section, const cString& key, const cColor& value) = 0;

    // The same getters with the caller's default: the output is set to the
    // default first, so it holds the default whenever no value was read.
    bool getBool(const cString& section, const cString& key, bool& out, bool def)
    {
        out = def;
        return getBool(section, key, out);
    }
    bool getInt(const cString& section, const cString& key, int& out, int def)
    {
        out = def;
        return getInt(section, key, out);
    }
    bool getUInt(const cString& section, const cString& key, unsigned int& out, unsigned int def)
    {
        out = def;
        return getUInt(section, key, out);
    }
    bool getLong(const cString& section, const cString& key, int32_t& out, int32_t def)
    {
        out = def;
        return getLong(section, key, out);
    }
    bool getULong(const cString& section, const cString& key, uint32_t& out, uint32_t def)
    {
        out = def;
        return getULong(section, key, out);
    }
    bool getFloat(const cString& section, const cString& key, float& out, float def)
    {
        out = def;
        return getFloat(section, key, out);
    }
};

} // namespace Engine
