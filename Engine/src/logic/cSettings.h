#pragma once
// The settings service: device-wide values kept in "sys/settings.xml",
// written back as UTF-16 XML on save and when the object is destroyed.

#include "cConstants.h"
#include "iSettings.h"

#include <cstdint>
#include <exception>

namespace Engine {

// The text with the five XML entities in place of & < > " ' (once each).
cWString escapeXmlText(const cWString& text);

// Writes the text as a UTF-16 file of the common folder in place of the named
// one, scrambled, through iFileManager::replaceCommonFile: a crash or power
// loss leaves the old or the new file. False (the named file untouched, the
// errno in *error when given) when the text could not be written.
bool replaceUtf16File(const cString& name, const cWString& text, int* error = nullptr);

// A log text for an exception of any kind: C strings, engine and standard
// strings, standard exceptions, anything else.
cString describeException(std::exception_ptr error);

class cSettings : public iSettings {
public:
    // The size above which a settings file is not read.
    static constexpr uint32_t kMaxFileSize = 1u << 20;

    // Reads the file. One that is empty, cut short or does not parse is
    // logged with one "(WW)" line and, when it is the writable folder's copy,
    // kept beside as "<name>.damaged"; what was read before the fault stays.
    explicit cSettings(const cString& fileName);
    // Saves; a failure is logged, never thrown.
    ~cSettings() override;

    bool getBool(const cString& section, const cString& key, bool& out) override;
    void setBool(const cString& section, const cString& key, bool value) override;
    bool getInt(const cString& section, const cString& key, int& out) override;
    void setInt(const cString& section, const cString& key, int value) override;
    bool getUInt(const cString& section, const cString& key, unsigned int& out) override;
    void setUInt(const cString& section, const cString& key, unsigned int value) override;
    bool getLong(const cString& section, const cString& key, int32_t& out) override;
    void setLong(const cString& section, const cString& key, int32_t value) override;
    bool getULong(const cString& section, const cString& key, uint32_t& out) override;
    void setULong(const cString& section, const cString& key, uint32_t value) override;
    bool getFloat(const cString& section, const cString& key, float& out) override;
    void setFloat(const cString& section, const cString& key, float value) override;
    bool getVector3(const cString& section, const cString& key, cVector3& out) override;
    void setVector3(const cString& section, const cString& key, const cVector3& value) override;
    bool getString(const cString& section, const cString& key, cString& out) override;
    void setString(const cString& section, const cString& key, const cString& value) override;
    bool getWString(const cString& section, const cString& key, cWString& out) override;
    void setWString(const cString& section, const cString& key, const cWString& value) override;
    bool getColor(const cString& section, const cString& key, cColor& out) override;
    void setColor(const cString& section, const cString& key, const cColor& value) override;

    // The getters with a default.
    using iSettings::getBool;
    using iSettings::getInt;
    using iSettings::getUInt;
    using iSettings::getLong;
    using iSettings::getULong;
    using iSettings::getFloat;

    template <class T>
    bool getPropertyT(const cString& section, const cString& key, T& out);
    template <class T>
    void setPropertyT(const cString& section, const cString& key, T value);

    // Writes the whole table to the file. A failure is logged with one "(EE)"
    // line naming the file and the errno; the same failure again (as at quit,
    // when the background save and the destructor meet it) is not repeated.
    // False when the file was not written.
    bool save();
    // The text save writes (before the UTF-16 encoding). A section or key
    // whose name is not an XML name is left out with a warning, so the file
    // always reads back.
    cWString buildText() const;

    const cString& getFileName() const { return m_fileName; }

private:
    void load();
    // Names read from the file that save could not write back are dropped.
    void dropUnwritableNames();
    // The stored text of the key, or null after creating it with an empty text.
    const cWString* findOrCreate(const cString& section, const cString& key);
    void store(const cString& section, const cString& key, cWString text);

    cSectionTable m_sections;
    cString m_fileName;
    // The errno of the last failed save, 0 after a good one.
    int m_lastSaveError = 0;
};

} // namespace Engine
