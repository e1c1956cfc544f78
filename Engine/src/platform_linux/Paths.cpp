/*
 * Works out where the program keeps its data and who it is: bundle and documents folders, bundle
 * id, stored identifiers and preferred language. Explicit paths win over the environment, and the
 * default documents path contains the bundle id, which comes from the Info list under the resource
 * path. So the resource path has to be set before anything asks for the default documents folder.
 * Identifiers live in a file inside the documents folder and are cached together with the folder
 * they came from.
 */
#include "Platform.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef BRICKGUARD_DEFAULT_BUNDLE
#define BRICKGUARD_DEFAULT_BUNDLE "bundle"
#endif

namespace {

const char* const kDefaultBundleId = "com.brickguard.game";
const char* const kIdentifiersFile = "identifiers.txt";

Engine::cString s_resourcePath;
Engine::cString s_documentsPath;
Engine::cString s_createdDocuments;
Engine::cString s_applicationDirectory;

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& path)
{
    // Creates one level per slash, parents first: "/a/b" gives "/a", then "/a/b". Searching from
    // pos + 1 steps over a leading slash. An empty path creates nothing and fails in the final
    // stat.
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        // EEXIST is also reported when a plain file has the name, so the stat below checks that
        // the end result really is a folder.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bundle id is used as a folder name: one path element, no dot folders.
bool usableBundleId(const Engine::cString& id)
{
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

Engine::cString defaultDocumentsPath()
{
    std::string base;
    // A relative XDG_DATA_HOME is ignored. With HOME=/home/u the result is
    // /home/u/.local/share/<bundle id>/Documents; with no HOME the base falls back to
    // /tmp/.local/share.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/share";
    }
    return base + "/" + Platform::getBundleId() + "/Documents";
}

// ---- identifiers -----------------------------------------------------------------

bool isUuidText(const std::string& text)
{
    // Accepts 32 hex digits and 4 hyphens, upper case only, which is the form makeUuid prints. The
    // two must stay in step, or stored identifiers would be rejected and replaced on the next
    // read.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

Engine::cString makeUuid()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        Platform::log("(EE) Platform: RAND_bytes failed, using the system random device");
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    // Marks the number as a random (version 4) UUID. Byte 6 = 0xAB becomes 0x4B and byte 8 = 0xFF
    // becomes 0xBF, so the third group starts with 4 and the fourth with 8, 9, A or B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // 36 characters and the terminator.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

struct sIdentifiers {
    Engine::cString folder;   // the documents folder they belong to
    Engine::cString vendor;
    Engine::cString advertising;
};
// Cache for identifiers(); an empty vendor means nothing has been loaded yet.
sIdentifiers s_ids;

bool writeIdentifiers(const std::string& folder, const sIdentifiers& ids)
{
    const std::string target = folder + "/" + kIdentifiersFile;
    // The temporary file sits in the same folder so that rename can replace the target in one
    // step; a reader sees the old file or the new one, not half of one. mkstemp fills in the X
    // characters in place.
    std::string temp = target + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    const std::string text = "vendor=" + ids.vendor + "\nadvertising=" + ids.advertising + "\n";
    size_t written = 0;
    // write may take only part of the text or be interrupted by a signal, so the loop goes on from
    // what has been written.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == text.size() && fsync(fd) == 0;
    // close comes first in the condition so the descriptor is released even when writing failed.
    // The rename is reached only after a full write, fsync and close; otherwise the temporary file
    // is removed.
    if (::close(fd) != 0 || !ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// The identifiers of the current documents folder: read from its file, the
// missing or malformed ones made anew and stored.
const sIdentifiers& identifiers()
{
    // This call also creates the folder, which the write below needs.
    const Engine::cString folder = Platform::getDocumentsPath();
    if (s_ids.folder == folder && !s_ids.vendor.empty())
        return s_ids;

    sIdentifiers ids;
    ids.folder = folder;
    std::ifstream in(folder + "/" + kIdentifiersFile);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // The value must match exactly; even a trailing carriage return makes it 37 characters and
        // drops the line. If a key is repeated, the last valid value wins.
        if (!isUuidText(value))
            continue;
        if (key == "vendor")
            ids.vendor = value;
        else if (key == "advertising")
            ids.advertising = value;
    }
    bool changed = false;
    if (ids.vendor.empty()) {
        ids.vendor = makeUuid();
        changed = true;
    }
    if (ids.advertising.empty()) {
        ids.advertising = makeUuid();
        changed = true;
    }
    // A failed store is only logged. The new identifiers still serve this run from the cache, but
    // the next run will find no file and make others.
    if (changed && !writeIdentifiers(folder, ids))
        Platform::log("(EE) Platform: cannot store the identifiers in %s", folder.c_str());
    s_ids = ids;
    return s_ids;
}

// First usable language code of a locale value: "de_DE.UTF-8" or "de:en" -> "de".
Engine::cString languageCode(const char* value)
{
    if (!value)
        return Engine::cString();
    std::string text = value;
    // Only the first entry of a colon list is looked at: "pt_BR:pt" is cut to "pt_BR", then to
    // "pt". "C.UTF-8" is cut to "C", which names no language and gives an empty result.
    text = text.substr(0, text.find(':'));
    const std::string code = text.substr(0, text.find_first_of("_.@-"));
    if (code.empty() || code == "C" || code == "POSIX" || code.size() > 8)
        return Engine::cString();
    Engine::cString result;
    for (char c : code) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z')
            return Engine::cString();
        result += c;
    }
    return result;
}

} // namespace

namespace Platform {

void setResourcePath(const cString& bundleDir)
{
    // The cached lists are keyed by name alone, so they must be dropped when the folder changes.
    s_resourcePath = bundleDir;
    reloadBundlePropertyLists();
}

void setDocumentsPath(const cString& documentsDir)
{
    s_documentsPath = documentsDir;
}

cString getResourcePath()
{
    return s_resourcePath.empty() ? cString(BRICKGUARD_DEFAULT_BUNDLE) : s_resourcePath;
}

cString getDocumentsPath()
{
    const cString path = s_documentsPath.empty() ? defaultDocumentsPath() : s_documentsPath;
    // Creation is tried when the path differs from the last one created. After a failure the path
    // is still returned, and the next call tries and logs again.
    if (path != s_createdDocuments) {
        if (makeFolders(path))
            s_createdDocuments = path;
        else
            log("(EE) Platform: cannot create the documents folder %s", path.c_str());
    }
    return path;
}

cString getLogsPath()
{
    return getDocumentsPath();
}

void setApplicationDirectory(const cString& name)
{
    s_applicationDirectory = name;
}

cString getApplicationDirectory()
{
    return s_applicationDirectory;
}

cString getBundleId()
{
    // The id becomes a folder name in the default documents path, so one that fails the check is
    // replaced by the default id.
    const cString id = getBundlePropertyList("Info")["CFBundleIdentifier"].asString();
    return usableBundleId(id) ? id : cString(kDefaultBundleId);
}

cString getVendorId()
{
    return identifiers().vendor;
}

cString getAdvertisingId()
{
    return identifiers().advertising;
}

cString getDeviceId()
{
    const cString vendor = getVendorId();
    // Both ways out return the vendor id; a run of eight zeros only adds the log line.
    if (!vendor.empty() && vendor.find("00000000") == std::string::npos)
        return vendor;
    log("[Platform::getDeviceId] can't find uniqueDeviceIdentifier method");
    return vendor;
}

cString getPreferredLanguage()
{
    // The first variable that yields a usable code wins. With LC_ALL=C and LANG=fr_FR.UTF-8, and
    // the others unset, LC_ALL is passed over and the result is "fr".
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !value[0])
            continue;
        const cString code = languageCode(value);
        if (!code.empty())
            return code;
    }
    return "en";
}

} // namespace Platform
