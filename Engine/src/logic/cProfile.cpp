// The player-profile store: the index "profiles.xml", one property file per
// profile, backups before every rewrite and recovery from them.

#include "cProfile.h"

#include "cAchievementsSystem.h"

#include "Conversions.h"
#include "EngineAssert.h"
#include "FileHelpers.h"
#include "Platform.h"
#include "cXML.h"
#include "iConstants.h"
#include "iFileManager.h"
#include "iResourceManager.h"
#include "logic/ProfileText.h"

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <limits>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// May be null. It runs at the start of construction, before any property is loaded, and again in
// createNewProfile once the old properties are cleared, so constructing a profile for a new user
// calls it twice.
void (*g_profile_changed_callback)() = nullptr;

namespace Engine {

namespace {

const char* const kIndexName = "profiles.xml";
const char* const kIndexRoot = "Profiles";
const char* const kPropsRoot = "props";
const char* const kBackupSuffix = ".backup";
const char* const kCorruptSuffix = ".damaged";
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Profile files are a few kilobytes; anything far larger is not one of ours.
const uint32_t kMaxFileSize = 16u * 1024u * 1024u;
// Bad lines of one file logged one by one; the rest are counted.
const size_t kLoggedBadLines = 8;

// Runs the operation and logs any failure with "(EE)"; false when it threw.
template <class Operation>
bool guarded(const char* what, const cString& name, Operation&& operation)
{
    // The engine throws plain strings as well as standard exceptions (getCurrentProfileId throws a
    // character pointer), so each kind has its own handler to keep its message. Nothing escapes;
    // callers that care about failure must look at the result.
    try {
        operation();
        return true;
    } catch (const std::string& error) {
        Platform::log("(EE) Profile: %s '%.200s' failed: %.300s", what, name.c_str(), error.c_str());
    } catch (const char* error) {
        Platform::log("(EE) Profile: %s '%.200s' failed: %.300s", what, name.c_str(), error ? error : "");
    } catch (const std::exception& error) {
        Platform::log("(EE) Profile: %s '%.200s' failed: %.300s", what, name.c_str(), error.what());
    } catch (...) {
        Platform::log("(EE) Profile: %s '%.200s' failed", what, name.c_str());
    }
    return false;
}

cString lowered(cString name)
{
    name.toLower();
    return name;
}

cString idText(uint32_t id)
{
    char buffer[16];
    // Id 7 becomes "00000007". The largest 32-bit id needs ten digits, so 16 characters suffice.
    // The padding is a minimum width, which is why propertyFileId accepts eight to ten digits.
    std::snprintf(buffer, sizeof buffer, "%08" PRIu32, id);
    return buffer;
}

void forgetName(const cString& name)
{
    if (iResourceManager::m_this)
        guarded("forgetting", name, [&] { iResourceManager::m_this->forget(name); });
}

// Loading treats the two failures differently: a missing file may be replaced by its backup or by
// another property file, while an unreadable one is first copied aside.
enum class eDocState { Missing, Unreadable, Ready };

struct sDocument {
    eDocState state = eDocState::Missing;
    // Set only in the Ready state; test the state or this pointer before using it.
    std::unique_ptr<cXML> xml;
};

// Reads the whole (unscrambled) content of a file; false with a reason.
bool readWholeFile(iFileManager& files, const cString& name, std::vector<char>& data, cString& reason)
{
    std::unique_ptr<iFile> file;
    try {
        file.reset(files.open(name));
    } catch (const std::string& error) {
        reason = error;
    } catch (const char* error) {
        reason = error ? error : "";
    } catch (const std::exception& error) {
        reason = error.what();
    }
    // The file manager may report failure by throwing or by returning null, and both end here. The
    // general reason is used when no message came with it.
    if (!file) {
        if (reason.empty())
            reason = "it cannot be opened";
        return false;
    }
    const uint32_t size = file->getSize();
    // Checked before the buffer is resized, so an absurd size costs no memory.
    if (size > kMaxFileSize) {
        reason = "it holds " + cString(static_cast<long>(size)) + " bytes, more than a profile file can";
        return false;
    }
    data.resize(size);
    // An empty file skips the read and counts as a success with no data; loadDocument then rejects
    // it with its own message.
    const size_t got = size ? file->read(data.data(), size) : 0;
    file->close();
    // A short read is a failure, since parsing half of a file could pass for a profile that has
    // lost values.
    if (got != size) {
        reason = "read " + cString(static_cast<long>(got)) + " of " + cString(static_cast<long>(size)) + " bytes";
        return false;
    }
    return true;
}

// A profile document read from the bytes of its file. Missing: the name is
// not present. Unreadable: it cannot be read, is empty, does not parse or has
// another root element. The file's bytes are parsed as XML text only, so
// nothing in a profile file can make the reader load other documents.
sDocument loadDocument(const cString& name, const char* root)
{
    sDocument result;
    iFileManager* files = iFileManager::m_this;
    if (!files || !files->exists(name))
        return result;
    // Set before the first attempt, so each early return below reports Unreadable; only the last
    // step changes it to Ready.
    result.state = eDocState::Unreadable;

    std::vector<char> data;
    cString reason;
    if (!readWholeFile(*files, name, data, reason)) {
        Platform::log("(EE) Profile file '%.200s' is unreadable: %.300s.", name.c_str(), reason.c_str());
        return result;
    }
    if (data.empty()) {
        Platform::log("(EE) Profile file '%.200s' is empty.", name.c_str());
        return result;
    }

    // The error text is shared by all parsing, so an older message would make a good document look
    // broken if it were not cleared first.
    getLastError().clear();
    auto xml = std::make_unique<cXML>(data.data(), static_cast<int>(data.size()));
    if (!getLastError().empty() || !xml->isLoaded()) {
        Platform::log("(EE) XML error: %.300s, filename: %.200s.", getLastError().c_str(), name.c_str());
        return result;
    }
    // Keeps an index from being read as a property file and the reverse, which would otherwise
    // parse and yield no useful entries.
    if (xml->getTag() != root) {
        Platform::log("(EE) Profile file '%.200s' has the root element '%.64s' instead of '%s'.", name.c_str(),
                      xml->getTag().c_str(), root);
        return result;
    }
    result.state = eDocState::Ready;
    result.xml = std::move(xml);
    return result;
}

// Replaces a profile file by the text: the present version, when it is
// readable, becomes the backup; the text replaces the file through the file
// manager's atomic replacement, so an interrupted write or a power loss leaves
// the previous version in place. A failure is logged once with the file and
// its errno; the same failure of the same file again is not logged again.
// keepRicherBackup: the values being saved started from defaults, so a
// backup that holds more lines than the present file is kept as it is.
bool replaceFile(const cString& name, const cString& text, const char* root, std::map<cString, int>& failures,
                 bool keepRicherBackup = false)
{
    iFileManager* files = iFileManager::m_this;
    if (!files) {
        Platform::log("(EE) Profile file '%.200s' not written: there is no file manager.", name.c_str());
        return false;
    }

    if (files->exists(name)) {
        // Loaded only to judge it. A damaged file must not be copied over a backup that may be the
        // last good version.
        const sDocument present = loadDocument(name, root);
        bool keep = false;
        if (present.state == eDocState::Ready && keepRicherBackup && files->exists(name + kBackupSuffix)) {
            const sDocument backup = loadDocument(name + kBackupSuffix, root);
            // With 3 lines in the present file and 40 in the backup, the backup stays. With equal
            // counts, the present file replaces it as usual.
            keep = backup.state == eDocState::Ready && backup.xml->getChildCount() > present.xml->getChildCount();
        }
        if (keep)
            Platform::log("(WW) Profile backup '%.200s%s' holds more than the profile started from defaults; it is "
                          "kept.",
                          name.c_str(), kBackupSuffix);
        else if (present.state == eDocState::Ready)
            guarded("backing up", name, [&] { files->copyToCommon(name, name + kBackupSuffix); });
        else
            Platform::log("(WW) Profile file '%.200s' is unreadable and is not copied over its backup.",
                          name.c_str());
    }

    int error = 0;
    // Zero means written, a positive value is an errno, and -1 marks an exception that guarded has
    // already logged.
    if (!guarded("writing", name, [&] { error = files->replaceCommonFile(name, text.data(), text.size()); }))
        error = -1;   // logged already
    if (error == 0) {
        // Forgetting the failure on success lets the same error be logged again if it returns
        // later.
        failures.erase(name);
        return true;
    }
    const auto previous = failures.find(name);
    // The last error of each file is remembered: 28, 28 is logged once, but 28, 13, 28 is logged
    // three times because each differs from the one before. An exception stores -1, so the errno
    // after it is logged as well.
    if (error > 0 && (previous == failures.end() || previous->second != error))
        Platform::log("(EE) Profile file '%.200s%.200s' could not be saved: %s; the previous version is kept.",
                      files->getCommonPath().c_str(), lowered(name).c_str(), errnoName(error).c_str());
    failures[name] = error;
    return false;
}

// ---- value texts ----------------------------------------------------------------

template <class Number>
cString numberText(Number value)
{
    // The classic locale fixes the decimal point as a dot whatever the system setting, so a file
    // can be read under another locale. The precision keeps the digits that the default of six
    // would round off: 0.1f is written as 0.100000001490116119384765625.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(32);
    out << value;
    return out.str();
}

cString valueText(float value) { return numberText(value); }
cString valueText(double value) { return numberText(value); }
cString valueText(int32_t value) { return numberText(value); }
cString valueText(uint32_t value) { return numberText(value); }
cString valueText(long long value) { return numberText(value); }
cString valueText(unsigned short value) { return numberText(static_cast<unsigned>(value)); }
cString valueText(bool value) { return value ? "1" : "0"; }
cString valueText(const cVector2& value) { return numberText(value.x) + " " + numberText(value.y); }
cString valueText(const cString& value) { return profile_text::attributeText(value); }
cString valueText(const cWString& value) { return profile_text::attributeText(value); }

cString valueText(const cColor& value)
{
    // Hexadecimal without padding, so leading zeros are lost: an ARGB value of 0x00ff0000 is
    // written as 0xff0000.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "0x" << std::hex << value.toARGB();
    return out.str();
}

// Value texts are read with the text conversions (Conversions.h), as any
// other text of the program: "12abc" reads 12, "abc" 0, a value beyond the
// range its nearest limit, and only a lower-case "0x" starts a hexadecimal
// ULong. Each value starts from zero.
template <class Read, class Stored>
Stored converted(const cWString& text)
{
    // The zero start matters because a blank text leaves a scalar unchanged. Read picks the
    // conversion and Stored the type that is kept; they differ for long and unsigned long, whose
    // values are held in 32 bits.
    Read value {};
    value << text;
    return static_cast<Stored>(value);
}

// The texts the writer gives infinities and not-a-number, read back as
// such; the conversions alone would read them as 0.
template <class Real>
bool readNonFinite(const cWString& text, Real& out)
{
    // The comparison is exact after trimming, so " inf " is accepted, while "INF" goes on to the
    // ordinary conversion.
    const cString word = profile_text::trimmed(profile_text::utf8Of(text));
    if (word == "inf" || word == "+inf")
        out = std::numeric_limits<Real>::infinity();
    else if (word == "-inf")
        out = -std::numeric_limits<Real>::infinity();
    else if (word == "nan" || word == "-nan")
        out = std::numeric_limits<Real>::quiet_NaN();
    else
        return false;
    return true;
}

void readValue(const cWString& text, float& out)
{
    if (!readNonFinite(text, out))
        out = converted<float, float>(text);
}
void readValue(const cWString& text, double& out)
{
    if (!readNonFinite(text, out))
        out = converted<double, double>(text);
}
void readValue(const cWString& text, int32_t& out) { out = converted<int, int32_t>(text); }
void readValue(const cWString& text, uint32_t& out) { out = converted<unsigned int, uint32_t>(text); }
void readValue(const cWString& text, long long& out) { out = converted<long long, long long>(text); }
void readValue(const cWString& text, unsigned short& out) { out = converted<unsigned short, unsigned short>(text); }
void readValue(const cWString& text, bool& out) { out = converted<bool, bool>(text); }
void readValue(const cWString& text, cColor& out)
{
    // Cleared first, so that whatever the text does not set is zero rather than a leftover of the
    // caller's value.
    out = cColor(0, 0, 0, 0);
    out << text;
}
void readValue(const cWString& text, cVector2& out)
{
    out = cVector2(0, 0);
    out << text;
}

// Whether the text holds anything but blanks: the conversions leave a scalar
// unchanged for such a text, so there is no value to store.
bool hasText(const cWString& text)
{
    return !profile_text::trimmed(profile_text::utf8Of(text)).empty();
}

// Counts the bad lines of one file and logs the first few.
class cBadLines {
public:
    explicit cBadLines(const char* file) : m_file(file) {}
    // The summary is written when the object goes out of scope: with 11 bad lines, 8 are logged
    // singly and this reports 3 more.
    ~cBadLines()
    {
        if (m_count > kLoggedBadLines)
            Platform::log("(WW) %s: %zu more bad lines ignored.", m_file, m_count - kLoggedBadLines);
    }
    bool report()
    {
        // Counts on every call, also when it returns false, so it must be called exactly once per
        // bad line.
        return ++m_count <= kLoggedBadLines;
    }

private:
    const char* m_file;
    size_t m_count = 0;
};

} // namespace

// ---- type codes -----------------------------------------------------------------

template <class T>
void cProfile::saveProps(std::ostringstream& out) const
{
    for (const auto& entry : sProps<T>::m_props) {
        if (entry.first.empty())
            continue;   // a line without a name names nothing
        // The type name written here is the one readProperties compares, so both sides must use
        // getTypeName. The string overloads of valueText escape their text themselves; escaping
        // the result again would corrupt it.
        out << "<p n=\"" << profile_text::attributeText(entry.first) << "\" v=\"" << valueText(entry.second)
            << "\" t=\"" << getTypeName<T>() << "\" />\n";
    }
}

template <class T>
bool cProfile::setPropertyType(const cString& name, const cString& value)
{
    const cWString text(value);
    typename sProps<T>::value_type parsed {};
    // Colours and vectors accept a blank text as zeros, whereas a blank scalar is refused and an
    // earlier value of that name stays.
    if constexpr (std::is_same_v<T, cColor> || std::is_same_v<T, cVector2>) {
        readValue(text, parsed);   // from zero, also for an empty text
    } else {
        if (!hasText(text))
            return false;
        // The long types take their own conversions, although their values are stored in 32 bits.
        // The choice shows in hexadecimal: "0x1f" as unsigned long gives 31, while as unsigned int
        // it is read as decimal and stops after the 0.
        if constexpr (std::is_same_v<T, long>)
            parsed = converted<long, int32_t>(text);   // 32-bit range
        else if constexpr (std::is_same_v<T, unsigned long>)
            parsed = converted<unsigned long, uint32_t>(text);   // decimal, or hexadecimal after "0x"
        else
            readValue(text, parsed);
    }
    // A later line with the same name and type replaces the earlier one. Each type has its own
    // map, so one name can hold a value in several types.
    sProps<T>::m_props[name] = parsed;
    return true;
}

// ---- construction -----------------------------------------------------------------

cProfile::cProfile(const char* userName) : m_userName(userName ? userName : "")
{
    if (g_profile_changed_callback)
        g_profile_changed_callback();
    // Without a user name no index is read or created and the properties stay as they are.
    if (!m_userName.empty())
        loadCurrentUser();
    // The progress kept in this profile goes to the other achievement back-ends.
    if (g_achievements_system)
        g_achievements_system->sync();
}

// Reads the index, makes sure the user has an entry, loads that user's properties and writes the
// index back. The entry must exist before loadPropertyFile runs, as the file name is built from
// its id.
void cProfile::loadCurrentUser()
{
    iFileManager* files = iFileManager::m_this;
    const cString index = getProfilesPath() + kIndexName;
    if (files && files->existsOnDisk(files->getCommonPath() + index)) {
        sDocument document = loadDocument(index, kIndexRoot);
        // An unreadable index adds no entries, so the user is then treated as new and gets an id
        // from createNewProfile.
        if (document.state == eDocState::Ready)
            readIndex(*document.xml);
        m_dirty = false;
        if (m_currentUser != m_userName) {
            m_currentUser = m_userName;
            m_dirty = true;
        }
        const bool indexed = m_headers.find(m_userName) != m_headers.end();
        if (!indexed)
            createNewProfile();
        // For a fresh entry the flag is false, which rules out adopting another file. A file or
        // backup that already carries the new id is still read.
        loadPropertyFile(indexed);
    } else {
        if (!files)
            Platform::log("(EE) Profile: there is no file manager; the profile cannot be read.");
        createNewProfile();
    }

    // The index on disk says 1 while the profile is in use, and the destructor's write turns it
    // into 0. The dirty flag is forced because writeIndex does nothing without it.
    m_nowPlaying = true;
    m_dirty = true;
    writeIndex();
}

cProfile::~cProfile()
{
    // After deleteProfile the user name is that of another profile, while the maps still hold the
    // deleted one's values; saving now would write them into the other profile's file.
    if (!m_deleted && !m_saveSuppressed) {
        // An exception leaving a destructor ends the program, so the whole save is guarded.
        guarded("saving on exit", m_userName, [&] {
            m_nowPlaying = false;
            m_dirty = true;
            writeIndex();
            saveAllProps();
            // getProfileFileName throws for a user without an entry, hence the check. The name is
            // forgotten after the save, so that the resource manager does not keep what it held
            // for the file.
            if (m_headers.find(m_userName) != m_headers.end())
                forgetName(lowered(getProfileFileName()));
        });
    }
    clearAllProps();
}

void cProfile::createNewProfile()
{
    uint32_t id = m_nextId;
    std::set<uint32_t> used;
    for (const auto& header : m_headers)
        used.insert(header.second.id);
    // With NextID 3 and the ids 1, 3 and 9 in use, the new profile gets 10. If the highest id is
    // 4294967295, adding one would wrap to 0, so the loop takes the lowest free id from 1 upwards:
    // 1, 2 and 4294967295 in use give 3.
    if (used.count(id)) {
        // The index was edited or damaged: never hand out an id that another profile owns.
        uint32_t fresh = *used.rbegin() + 1;
        if (*used.rbegin() == std::numeric_limits<uint32_t>::max())
            for (fresh = 1; used.count(fresh); ++fresh) {
            }
        Platform::log("(WW) Profile index: NextID %" PRIu32 " is already taken; the new profile gets %" PRIu32 ".",
                      id, fresh);
        id = fresh;
    }
    m_nextId = id + 1;
    // Adding does not overwrite, so an existing entry would keep its id; loadCurrentUser calls
    // this only when it found no entry or no index.
    m_headers.emplace(m_userName, sHeader {id});
    clearAllProps();
    // Makes saveAllProps protect a fuller backup until stored values have been loaded.
    m_fromDefaults = true;
    if (g_profile_changed_callback)
        g_profile_changed_callback();
    m_dirty = true;
}

// ---- reading ----------------------------------------------------------------------

void cProfile::readIndex(const iXML& root)
{
    using profile_text::utf8Of;

    // Read with the text conversions; an empty text leaves the member as it was.
    unsigned long next = m_nextId;
    next << root.getAttribute("NextID");   // decimal, or hexadecimal after "0x"
    m_nextId = static_cast<uint32_t>(next);
    const cWString& current = root.getAttribute("CurrentUser");
    // An empty attribute leaves the member as it was, so loadCurrentUser then compares its own
    // user name with the earlier value.
    if (!current.empty())
        m_currentUser << profile_text::joinSurrogates(current);
    m_nowPlaying << root.getAttribute("NowPlaying");

    for (auto it = root.childrenBegin(); it != root.childrenEnd(); ++it) {
        const iXML& entry = *it->second;
        unsigned long id = 0;   // a missing ID gives 0
        id << entry.getAttribute("ID");
        // Of two entries with the same name the first one counts, since adding does not replace.
        // readCurrentUser also stops at the first match.
        m_headers.emplace(utf8Of(entry.getAttribute("Name")), sHeader {static_cast<uint32_t>(id)});
    }
}

void cProfile::readProperties(const iXML& root)
{
    using profile_text::utf8Of;

    // One counter serves the whole file, so the limit on logged lines covers all kinds of bad
    // lines together.
    cBadLines bad("Profile file");
    for (auto it = root.childrenBegin(); it != root.childrenEnd(); ++it) {
        const iXML& line = *it->second;
        const cString name = utf8Of(line.getAttribute("n"));
        const cString type = utf8Of(line.getAttribute("t"));
        const cWString& wide = line.getAttribute("v");
        // A property without a name is never written: it is not read either.
        if (name.empty()) {
            if (bad.report())
                Platform::log("(WW) Profile property without a name ignored.");
            continue;
        }

        // The two string types are handled before the others because an empty text is a valid
        // value for them, while setPropertyType refuses blank scalars.
        if (type == getTypeName<cString>()) {
            sProps<cString>::m_props[name] = utf8Of(wide);
            continue;
        }
        if (type == getTypeName<cWString>()) {
            // As every text read from XML: a character outside the basic plane is its surrogate pair.
            sProps<cWString>::m_props[name] = wide;
            continue;
        }

        const cString value = utf8Of(wide);
        // Two flags keep the causes apart: an unknown type, or a known type whose text held no
        // value. Either way the line is skipped and reading goes on.
        bool known = true;
        bool stored = false;
        if (type == getTypeName<float>())
            stored = setPropertyType<float>(name, value);
        else if (type == getTypeName<double>())
            stored = setPropertyType<double>(name, value);
        else if (type == getTypeName<int>())
            stored = setPropertyType<int>(name, value);
        else if (type == getTypeName<unsigned int>())
            stored = setPropertyType<unsigned int>(name, value);
        else if (type == getTypeName<long>())
            stored = setPropertyType<long>(name, value);
        else if (type == getTypeName<unsigned long>())
            stored = setPropertyType<unsigned long>(name, value);
        else if (type == getTypeName<long long>())
            stored = setPropertyType<long long>(name, value);
        else if (type == getTypeName<cColor>())
            stored = setPropertyType<cColor>(name, value);
        else if (type == getTypeName<bool>())
            stored = setPropertyType<bool>(name, value);
        else if (type == getTypeName<unsigned short>())
            stored = setPropertyType<unsigned short>(name, value);
        else if (type == getTypeName<cVector2>())
            stored = setPropertyType<cVector2>(name, value);
        else
            known = false;

        if (!known) {
            if (bad.report())
                Platform::log("(WW) Profile property '%.64s' of unknown type '%.32s' ignored.", name.c_str(),
                              type.c_str());
        } else if (!stored) {
            if (bad.report())
                Platform::log("(WW) Profile property '%.64s' (%s) without a value ignored.", name.c_str(),
                              type.c_str());
        }
    }
}

// The id of a property file name: eight to ten digits and ".xml".
static bool propertyFileId(const cString& name, uint32_t& id)
{
    // "00000007.xml" has 12 characters, which leaves 8 digits and gives id 7. A name shorter than
    // the extension counts as 0 digits, which avoids an unsigned underflow, and is refused.
    const size_t digits = name.size() >= 4 ? name.size() - 4 : 0;
    if (digits < 8 || digits > 10 || name.compare(digits, 4, ".xml") != 0)
        return false;
    // Ten digits can reach 9999999999, which does not fit 32 bits. The sum is kept in 64 bits and
    // the range checked afterwards, so 4294967296 is refused instead of becoming 0.
    uint64_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    if (value > std::numeric_limits<uint32_t>::max())
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}

// Looks for the property file of a user whose index entry names a file that does not exist. The
// header is a reference into the index table, so changing its id changes the entry itself.
bool cProfile::adoptOnlyPropertyFile(sHeader& header)
{
    iFileManager* files = iFileManager::m_this;
    if (!files)
        return false;
    // Ids of the other users are left out, so that this user can never take over a file another
    // entry points to.
    std::set<uint32_t> owned;
    for (const auto& other : m_headers)
        if (other.first != m_userName)
            owned.insert(other.second.id);
    const cString folder = lowered(getProfilesPath());
    std::vector<cString> names;
    guarded("listing", folder, [&] { files->getFiles(folder, names); });
    std::vector<uint32_t> found;
    for (const auto& name : names) {
        uint32_t id = 0;
        if (propertyFileId(name, id) && id != header.id && !owned.count(id) && files->exists(folder + name))
            found.push_back(id);
    }
    // One candidate is taken as the lost file. With two or more there is no telling whose they
    // are, and guessing could give the user someone else's values.
    if (found.size() != 1) {
        Platform::log("(WW) Profile index names id %" PRIu32 " for '%.64s', whose file does not exist; the profile "
                      "starts without stored values.",
                      header.id, m_userName.c_str());
        return false;
    }
    Platform::log("(WW) Profile index names id %" PRIu32 " for '%.64s', whose file does not exist; the only profile "
                  "file, %s.xml, is used.",
                  header.id, m_userName.c_str(), idText(found.front()).c_str());
    header.id = found.front();
    // Moves the next id past the adopted one, so a later profile does not get the same file:
    // adopting 12 with NextID 5 makes it 13. The highest id is left out because adding one would
    // wrap to 0.
    if (m_nextId <= header.id && header.id != std::numeric_limits<uint32_t>::max())
        m_nextId = header.id + 1;
    m_dirty = true;
    return true;
}

// Tries the sources from best to worst: the user's own file, an orphaned file, then the backup.
// Where all of them fail, the profile keeps empty maps and m_fromDefaults is set. Callers must
// have the properties cleared or not yet loaded, as reading only adds and replaces.
void cProfile::loadPropertyFile(bool fromIndex)
{
    const auto header = m_headers.find(m_userName);
    if (header == m_headers.end())
        return;
    iFileManager* files = iFileManager::m_this;
    cString name = getProfilesPath() + idText(header->second.id) + ".xml";

    sDocument document = loadDocument(name, kPropsRoot);
    // Adoption comes last among the choices for a missing file: it needs an entry read from the
    // index and no backup of the file, since a backup is surely this user's.
    if (document.state == eDocState::Missing && fromIndex && files && !files->exists(name + kBackupSuffix) &&
        adoptOnlyPropertyFile(header->second)) {
        name = getProfilesPath() + idText(header->second.id) + ".xml";
        document = loadDocument(name, kPropsRoot);
    }
    // Empty means a valid root without any lines. A file of zero bytes does not parse and is
    // handled as unreadable further down.
    const bool empty = document.state == eDocState::Ready && document.xml->getChildCount() == 0;
    if ((document.state == eDocState::Missing || empty) && files) {
        // A missing or empty file with a good backup beside it lost its values: the backup comes back.
        const cString backup = name + kBackupSuffix;
        sDocument saved = loadDocument(backup, kPropsRoot);
        if (saved.state == eDocState::Ready && saved.xml->getChildCount() != 0) {
            Platform::log("(WW) Profile file '%.200s' is %s; its backup is restored.", name.c_str(),
                          empty ? "empty" : "missing");
            // A failed copy is only logged, because the values are read from the loaded backup and
            // not from the copy.
            guarded("restoring", name, [&] { files->copyToCommon(backup, name); });
            readProperties(*saved.xml);
            m_fromDefaults = false;
            return;
        }
    }
    if (document.state == eDocState::Ready) {
        readProperties(*document.xml);
        // An empty file gives no values, so the profile counts as started from defaults and a
        // fuller backup is not overwritten by the next save.
        m_fromDefaults = empty;
        return;
    }
    m_fromDefaults = true;
    if (document.state == eDocState::Missing || !files)
        return;

    // Keep the broken file once for inspection, then fall back to the backup.
    const cString corrupt = name + kCorruptSuffix;
    // The first damaged version is kept; a later one does not replace it.
    if (!files->exists(corrupt))
        guarded("setting aside", name, [&] { files->copyToCommon(name, corrupt); });
    Platform::log("(WW) Profile file has been corrupted, try to load backup");

    const cString backup = name + kBackupSuffix;
    sDocument saved = loadDocument(backup, kPropsRoot);
    if (saved.state != eDocState::Ready) {
        Platform::log("(WW) Profile backup '%.200s' is missing or unreadable; the profile starts without stored "
                      "values.",
                      backup.c_str());
        return;
    }
    // The good backup overwrites the damaged file. Without this, the next start would go through
    // the same recovery again.
    guarded("restoring", name, [&] { files->copyToCommon(backup, name); });
    readProperties(*saved.xml);
    m_fromDefaults = false;
}

// ---- writing ----------------------------------------------------------------------

bool cProfile::writeIndex()
{
    if (!m_dirty)
        return true;
    // Cleared in advance and set again when the write fails, so the next call tries once more.
    m_dirty = false;

    const cString index = getProfilesPath() + kIndexName;
    // An index without entries is not written but removed, which makes the next start create a
    // profile from nothing.
    if (m_headers.empty()) {
        forgetName(index);
        if (iFileManager* files = iFileManager::m_this)
            guarded("removing", index, [&] { files->remove(index); });
        return true;
    }

    using profile_text::attributeText;
    cString text = kDeclaration;
    // Names are escaped by attributeText, while the numbers and the bool contain nothing that
    // needs it. Entries follow the order of the table.
    text += "<Profiles NextID=\"" + valueText(m_nextId) + "\" CurrentUser=\"" + attributeText(m_userName) +
            "\" NowPlaying=\"" + valueText(m_nowPlaying) + "\" >\n";
    for (const auto& header : m_headers)
        text += "<Profile Name=\"" + attributeText(header.first) + "\" ID=\"" + valueText(header.second.id) +
                "\" />\n";
    text += "</Profiles>";

    if (!replaceFile(index, text, kIndexRoot, m_saveFailures)) {
        m_dirty = true;
        return false;
    }
    return true;
}

bool cProfile::saveAllProps()
{
    // No user means there is nothing to save, which counts as success.
    if (m_userName.empty())
        return true;
    ENGINE_SOFT_ASSERT(!m_headers.empty(), "!m_headers.empty()");
    // getProfileFileName below would throw without an entry, so this case is logged and returned
    // as a failure first.
    if (m_headers.find(m_userName) == m_headers.end()) {
        Platform::log("(EE) Profile: user '%.64s' has no profile entry; its properties are not saved.",
                      m_userName.c_str());
        return false;
    }

    std::ostringstream out;
    out << kDeclaration << "<props>\n";
    // A type that is stored but not listed here would be lost on saving. This list, the one in
    // clearAllProps and the branches of readProperties must cover the same types.
    saveProps<float>(out);
    saveProps<double>(out);
    saveProps<int>(out);
    saveProps<unsigned int>(out);
    saveProps<long>(out);
    saveProps<unsigned long>(out);
    saveProps<long long>(out);
    saveProps<cColor>(out);
    saveProps<bool>(out);
    saveProps<unsigned short>(out);
    saveProps<cVector2>(out);
    saveProps<cString>(out);
    saveProps<cWString>(out);
    out << "</props>";

    // The complete text is built in memory and handed over at once, so a failure while building it
    // cannot touch the file on disk.
    return replaceFile(lowered(getProfileFileName()), out.str(), kPropsRoot, m_saveFailures, m_fromDefaults);
}

bool cProfile::save()
{
    m_dirty = true;
    // Both writes run before their results are combined; joining the calls with && would skip the
    // properties whenever the index failed.
    const bool index = writeIndex();
    const bool props = saveAllProps();
    // Raised after both attempts whatever their outcome, so a listener cannot take it as proof of
    // success.
    m_savedSignal.raise();
    return index && props;
}

void cProfile::clearAllProps()
{
    // A type left out here would carry its values into the next profile, because createNewProfile
    // relies on this to start empty.
    sProps<float>::m_props.clear();
    sProps<double>::m_props.clear();
    sProps<int>::m_props.clear();
    sProps<unsigned int>::m_props.clear();
    sProps<long>::m_props.clear();
    sProps<unsigned long>::m_props.clear();
    sProps<long long>::m_props.clear();
    sProps<cColor>::m_props.clear();
    sProps<bool>::m_props.clear();
    sProps<unsigned short>::m_props.clear();
    sProps<cVector2>::m_props.clear();
    sProps<cString>::m_props.clear();
    sProps<cWString>::m_props.clear();
}

// ---- deleting ---------------------------------------------------------------------

void cProfile::deleteProfile(const char* userName)
{
    // A null name is looked up as an empty one, and an unknown name changes nothing.
    const auto header = m_headers.find(userName ? userName : "");
    if (header == m_headers.end())
        return;
    // Every file of a profile is its id, a dot and a suffix; matching the dot
    // keeps a longer id that starts with the same digits out.
    const cString prefix = idText(header->second.id) + ".";
    // The prefix is built before this line because erasing makes the iterator invalid.
    m_headers.erase(header);

    // The first remaining entry becomes the current user. Its properties are not loaded here; the
    // maps still hold the previous values.
    const cString next = m_headers.empty() ? cString() : m_headers.begin()->first;
    m_currentUser = next;
    m_userName = next;
    m_dirty = true;
    // The index is written before the files are removed: if the program stops in between, files
    // are left without an entry, not an entry without its files.
    writeIndex();
    // From here on the destructor no longer saves.
    m_deleted = true;

    iFileManager* files = iFileManager::m_this;
    if (!files)
        return;
    const cString folder = lowered(getProfilesPath());
    std::vector<cString> names;
    guarded("listing", folder, [&] { files->getFiles(folder, names); });
    for (const auto& name : names) {
        // For id 12 the prefix is "00000012.", which matches the property file, its backup and the
        // damaged copy. Names shorter than the prefix simply do not match.
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const cString path = lowered(folder + name);
        forgetName(path);
        guarded("removing", path, [&] { files->remove(path); });
    }
}

// ---- names ------------------------------------------------------------------------

cString cProfile::getCurrentProfileId() const
{
    const auto header = m_headers.find(m_userName);
    // Callers check for the entry first or must be ready for this exception; returning an empty id
    // would lead to a file named ".xml".
    if (header == m_headers.end())
        throw "ProfileID error.";
    return idText(header->second.id);
}

cString cProfile::getProfileFileName() const
{
    return getProfilesPath() + getCurrentProfileId() + ".xml";
}

// Builds the folder from the constant "profiles" of the section "game": "Saves/Players" becomes
// "saves/players/". Without constants, or with an empty value, the path stays empty and gets no
// slash, so that file names are not turned into absolute ones.
cString cProfile::getProfilesPath()
{
    cString path;
    if (iConstants::m_this) {
        cString value;
        if (iConstants::m_this->getString("game", "profiles", value))
            path = value;
    }
    if (!path.empty() && path.back() != '/')
        path += '/';
    return lowered(path);
}

bool cProfile::hasProfilesFile()
{
    return iFileManager::m_this && iFileManager::m_this->exists(getProfilesPath() + kIndexName);
}

bool cProfile::hasProfilesBackupFile()
{
    return iFileManager::m_this && iFileManager::m_this->exists(getProfilesPath() + kIndexName + kBackupSuffix);
}

cString cProfile::readCurrentUser(bool* parsed, bool* fileExists, const bool& backup)
{
    using profile_text::utf8Of;

    // When the chosen index does not exist, both outputs stay unwritten, so callers must give them
    // a value beforehand.
    if (!(backup ? hasProfilesBackupFile() : hasProfilesFile()))
        return cString();
    const cString path = getProfilesPath();
    const cString index = path + kIndexName + (backup ? kBackupSuffix : "");
    sDocument document = loadDocument(index, kIndexRoot);
    // False here means that the index exists but cannot be used, as opposed to the early return
    // above.
    if (parsed)
        *parsed = document.state == eDocState::Ready;

    cString user;
    if (document.xml)
        user << profile_text::joinSurrogates(document.xml->getAttribute("CurrentUser"));
    if (fileExists) {
        *fileExists = false;
        if (!document.xml)
            return user;
        const iXML& root = *document.xml;
        for (auto it = root.childrenBegin(); it != root.childrenEnd(); ++it) {
            cString name;
            name << profile_text::joinSurrogates(it->second->getAttribute("Name"));
            // Compares the names after the same joining and conversion as the user, so both sides
            // have the same form. The first match decides and ends the loop; with no match the
            // output stays false.
            if (name != user)
                continue;
            unsigned int id = 0;   // decimal
            id << it->second->getAttribute("ID");
            *fileExists = iFileManager::m_this->exists(path + idText(id) + ".xml");
            break;
        }
    }
    return user;
}

} // namespace Engine
