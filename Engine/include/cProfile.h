#pragma once
// The player-profile store: an index of named profiles ("profiles.xml") and,
// per profile, one property file named after its eight-digit id. The values
// live in process-wide typed maps (cProfile::sProps<T>::m_props) that the
// game reads and writes directly; the profile object loads the current
// profile's file into them and writes them back. Main thread only.

#include "cColor.h"
#include "cMultiListenerSignal.h"
#include "cSingleton.h"
#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <map>
#include <sstream>

// Called at the start of every profile construction and whenever a profile
// creates a new profile entry; null until the game installs its handler.
extern void (*g_profile_changed_callback)();

namespace Engine {

class iXML;

namespace profile_detail {
// The stored value type of each map: "Long" and "ULong" hold 32-bit values.
template <class T>
struct tStored {
    using type = T;
};
template <>
struct tStored<long> {
    using type = int32_t;
};
template <>
struct tStored<unsigned long> {
    using type = uint32_t;
};
} // namespace profile_detail

class cProfile : public cSingleton<cProfile> {
public:
    struct sHeader {
        uint32_t id = 0;
    };

    // One map per value type: float, double, int, unsigned int, long,
    // unsigned long, long long, cColor, bool, unsigned short, cVector2,
    // cString and cWString. Names compare byte by byte.
    template <class T>
    struct sProps {
        using value_type = typename profile_detail::tStored<T>::type;
        using map_type = std::map<cString, value_type>;
        static inline map_type m_props;
    };

    // The "t" code of a property line for each map type ("Float", "Int", ...).
    template <class T>
    static const char* getTypeName();

    // Registers the singleton (a second object throws "Object already exist."),
    // reads the index and the user's property file, creating the user's
    // profile when it has none, and writes the index.
    explicit cProfile(const char* userName);
    // Unless the profile was deleted or saving is suppressed: writes the index
    // and the property file. Failures are logged, never thrown. Then empties
    // every property map.
    ~cProfile() override;

    virtual bool isSaveSuppressed() const { return m_saveSuppressed; }
    virtual void setSaveSuppressed(const bool& suppressed) { m_saveSuppressed = suppressed; }

    // Writes the index and the current property file, then raises the saved
    // signal; false when a file was not written.
    bool save();
    // Removes that user's header and every file of its profile; the first
    // remaining profile (by name) becomes current. The object writes nothing
    // more when destroyed.
    void deleteProfile(const char* userName);

    // The current user's id as eight digits (more when needed); throws the
    // C string "ProfileID error." when the user has no header.
    cString getCurrentProfileId() const;
    cString getProfileFileName() const;
    const cString& getUserName() const { return m_userName; }
    cMultiListenerSignal0& getSavedSignal() { return m_savedSignal; }

    // The profiles folder (constants "game"/"profiles"), lower-cased, ending
    // in "/" unless empty.
    static cString getProfilesPath();
    static bool hasProfilesFile();
    static bool hasProfilesBackupFile();
    // The current user named in the index (or its backup) without a profile
    // object. parsed: whether the index was readable; fileExists: whether that
    // user's property file is present. Both are left alone when the index is absent.
    static cString readCurrentUser(bool* parsed, bool* fileExists, const bool& backup);

private:
    // Steps of the construction that read or create the current user's profile.
    void loadCurrentUser();
    void createNewProfile();
    // fromIndex: the id came from the index, not from a new profile.
    void loadPropertyFile(bool fromIndex);
    // The index names an id without a file: the one property file that no
    // other profile owns becomes this profile's; false when there is none or several.
    bool adoptOnlyPropertyFile(sHeader& header);
    void readIndex(const iXML& root);
    void readProperties(const iXML& root);
    bool writeIndex();
    bool saveAllProps();
    void clearAllProps();

    template <class T>
    void saveProps(std::ostringstream& out) const;
    template <class T>
    bool setPropertyType(const cString& name, const cString& value);

    cMultiListenerSignal0 m_savedSignal;
    bool m_nowPlaying = false;
    cString m_currentUser;
    cString m_userName;
    uint32_t m_nextId = 1;
    std::map<cString, sHeader> m_headers;
    bool m_dirty = false;
    bool m_deleted = false;
    bool m_saveSuppressed = false;
    // The values started from defaults: no property file or backup was read.
    bool m_fromDefaults = false;
    // File name -> errno of its last failed write, so a repeat is not logged again.
    std::map<cString, int> m_saveFailures;
};

template <> inline const char* cProfile::getTypeName<float>() { return "Float"; }
template <> inline const char* cProfile::getTypeName<double>() { return "Double"; }
template <> inline const char* cProfile::getTypeName<int>() { return "Int"; }
template <> inline const char* cProfile::getTypeName<unsigned int>() { return "UInt"; }
template <> inline const char* cProfile::getTypeName<long>() { return "Long"; }
template <> inline const char* cProfile::getTypeName<unsigned long>() { return "ULong"; }
template <> inline const char* cProfile::getTypeName<long long>() { return "LongLong"; }
template <> inline const char* cProfile::getTypeName<cColor>() { return "DXColor"; }
template <> inline const char* cProfile::getTypeName<bool>() { return "Bool"; }
template <> inline const char* cProfile::getTypeName<unsigned short>() { return "UInt16"; }
template <> inline const char* cProfile::getTypeName<cVector2>() { return "Vector2"; }
template <> inline const char* cProfile::getTypeName<cString>() { return "String"; }
template <> inline const char* cProfile::getTypeName<cWString>() { return "WString"; }

} // namespace Engine
