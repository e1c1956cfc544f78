/*
 * Mirrors the player's profile to a Parse object that belongs to the device. Start logs in and
 * looks up the object id; a save turns the profile into fields, puts them into the single waiting
 * slot and calls flush. flush sends them once a user is present and neither a log-in nor a lookup
 * is running. The callbacks clear their in-flight flag and mostly call flush again, so a save made
 * meanwhile goes out afterwards. The state is file-wide and has no lock, so calls and callbacks
 * are expected on one thread.
 */
#include "tgn/ParseProfile.h"

#include "Platform.h"
#include "cProfile.h"
#include "iFile.h"
#include "iFileManager.h"
#include "online/cParseStandIn.h"

#include <openssl/rand.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <strings.h>

namespace tgn {

namespace {

using Engine::cParseStandIn;
using tFields = cParseStandIn::tFields;

const char* const kClassName = "Profile";
const char* const kDefaultMailDomain = "players.brickguard.invalid";

bool s_enabled = false;
std::string s_objectId;
// Covers the sign-up as well; while it is set, flush holds saves back.
bool s_loginInFlight = false;
bool s_lookupInFlight = false;   // a query or a creation without a known id
std::optional<tFields> s_waiting;   // the latest save that waits for the id or a user
std::string s_memoryPassword;       // when there is no file manager to keep it

// Declared early for loginDone and lookupDone. The default argument stands here and must not be
// repeated at the definition.
void flush(bool mayLogIn = false);

void logError(const cParseStandIn::sError& error)
{
    Platform::log("Error: %s (%d)", error.message.c_str(), error.code);
}

std::string configText(const char* key)
{
    const Platform::cPlistValue& value = Platform::getBundlePropertyList("config")[key];
    // A value of another type counts as not configured, the same as an empty string.
    return value.type() == Platform::cPlistValue::String ? std::string(value.asString()) : std::string();
}

std::string readPassword()
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    // Matches keepPassword, which uses memory under the same condition.
    if (!files)
        return s_memoryPassword;
    std::unique_ptr<Engine::iFile> file;
    try {
        if (files->exists(kParsePasswordFile))
            file.reset(files->open(kParsePasswordFile));
    } catch (...) {
        // An unreadable file counts as no password; the log-in is still tried, and its answer
        // decides what follows.
        return std::string();
    }
    if (!file)
        return std::string();
    std::string text(file->getSize(), '\0');
    // Cut to the bytes really read; an empty file skips the read.
    text.resize(text.empty() ? 0 : file->read(&text[0], text.size()));
    return text;
}

bool keepPassword(const std::string& password)
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files) {
        s_memoryPassword = password;
        return true;
    }
    const int error = files->replaceCommonFile(kParsePasswordFile, password.data(), password.size());
    if (error != 0)
        Platform::log("(EE) parse: the user's password could not be kept (%d)", error);
    return error == 0;
}

// 128 random bits as 32 hexadecimal digits.
std::string newPassword()
{
    unsigned char bytes[16];
    // RAND_bytes answers 1 on success. The empty result tells signUp to give up, so no account
    // gets a guessable password.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 0xF];
    }
    return out;
}

void loginDone()
{
    // Cleared before flush, which would otherwise return at once. flush runs without leave to log
    // in, so a failed log-in does not start itself again.
    s_loginInFlight = false;
    flush();
}

// Runs while s_loginInFlight is still set by logIn. Each way out has to reach loginDone, or later
// saves would wait forever.
void signUp()
{
    const std::string device = Platform::getDeviceId();
    const std::string password = newPassword();
    if (password.empty()) {
        Platform::log("(EE) parse: no random password could be made; no sign-up");
        loginDone();
        return;
    }
    std::string domain = configText("ParseMailDomain");
    if (domain.empty())
        domain = kDefaultMailDomain;
    // The password is captured by value because the callback may run after this function has
    // returned. It is kept just on success, so a refused sign-up does not overwrite a stored
    // password.
    cParseStandIn::instance().signUpInBackground(
        device, password, device + "@" + domain, [password](bool succeeded, const cParseStandIn::sError& error) {
            if (succeeded)
                keepPassword(password);
            else
                logError(error);
            loginDone();
        });
}

void logIn()
{
    if (s_loginInFlight)
        return;
    // Set before the request, so that a callback that runs at once can clear it; set afterwards,
    // it would stay true.
    s_loginInFlight = true;
    cParseStandIn::instance().logInInBackground(
        Platform::getDeviceId(), readPassword(), [](bool succeeded, const cParseStandIn::sError& error) {
            if (succeeded) {
                loginDone();
            } else if (error.code == cParseStandIn::kObjectNotFound) {
                // No loginDone here: the sign-up carries on under the same flag and ends it
                // itself.
                signUp();
            } else {
                logError(error);
                loginDone();
            }
        });
}

void saveWithId(const tFields& fields)
{
    // A failure is logged and the fields are not queued again; the next save carries the whole
    // profile anyway.
    cParseStandIn::instance().saveInBackground(kClassName, s_objectId, fields,
                                               [](const std::string&, const cParseStandIn::sError& error) {
                                                   if (error.code != 0)
                                                       logError(error);
                                               });
}

void lookupDone()
{
    s_lookupInFlight = false;
    flush();
}

// The save path without a known id: the device's object, or a new one.
void findOrCreate(const tFields& fields)
{
    // Holds other saves in the waiting slot until the id is settled, so that two saves cannot both
    // create an object. In the creation case the flag lasts until the inner callback.
    s_lookupInFlight = true;
    cParseStandIn::instance().getFirstObjectInBackground(
        kClassName, "deviceId", Platform::getDeviceId(),
        [fields](const std::string& found, const cParseStandIn::sError& error) {
            if (!found.empty()) {
                // Has to come first, since saveWithId reads s_objectId.
                s_objectId = found;
                saveWithId(fields);
                lookupDone();
            } else if (error.code == cParseStandIn::kObjectNotFound) {
                logError(error);
                // The empty id asks for a new object, whose id the callback receives.
                cParseStandIn::instance().saveInBackground(
                    kClassName, std::string(), fields,
                    [](const std::string& created, const cParseStandIn::sError& saveError) {
                        if (saveError.code != 0)
                            logError(saveError);
                        else if (!created.empty())
                            s_objectId = created;
                        // Also called after a failed creation; a save that waited meanwhile then
                        // searches again.
                        lookupDone();
                    });
            } else {
                if (error.code != 0)
                    logError(error);
                else
                    Platform::log("Parse object not found");
                // Nothing is retried here: the next save tries again.
                s_lookupInFlight = false;
            }
        });
}

// Sends the waiting save when the id is known or can be asked for. Without
// a user only a new save logs in again (a failed log-in is not repeated).
void flush(bool mayLogIn)
{
    // With a request in flight the save just stays in the slot; that request's end calls flush or
    // leaves it to the next save.
    if (!s_enabled || !s_waiting || s_loginInFlight || s_lookupInFlight)
        return;
    if (!cParseStandIn::instance().currentUser()) {
        // The save stays waiting, and loginDone sends it once the log-in has succeeded.
        if (mayLogIn)
            logIn();
        return;
    }
    const tFields fields = std::move(*s_waiting);
    // A moved-from optional still counts as filled, so it is emptied by hand. This comes before
    // the request, whose callback may enter flush again and would send the slot a second time.
    s_waiting.reset();
    if (!s_objectId.empty())
        saveWithId(fields);
    else
        findOrCreate(fields);
}

// Adds the profile properties of one value type, converted by make. Entries without a name are
// skipped, and a name already in the table is overwritten by the later type.
template <class T, class Make>
void addFields(tFields& fields, Make make)
{
    for (const auto& entry : Engine::cProfile::sProps<T>::m_props)
        if (!entry.first.empty())
            fields[parseFieldName(entry.first)] = make(entry.second);
}

} // namespace

std::string parseFieldName(const std::string& key)
{
    // Puts an "a" before a leading digit: "3stars" becomes "a3stars", while "stars3" and an empty
    // key stay as they are.
    return !key.empty() && key[0] >= '0' && key[0] <= '9' ? "a" + key : key;
}

bool parseProfileStart(const std::string& objectId)
{
    // Earlier builds stored "local-" + the vendor id: never an object of the
    // service, and the device id does not belong in the profile.
    if (objectId.rfind("local-", 0) == 0)
        Platform::log("(II) parse: the stored local object id is dropped");
    else if (!objectId.empty())
        s_objectId = objectId;
    const std::string applicationId = configText("ParseAppID");
    const std::string clientKey = configText("ParseClientId");
    // Without both settings nothing is started, and the later calls do nothing because s_enabled
    // stays false.
    if (applicationId.empty() || clientKey.empty())
        return false;
    cParseStandIn& parse = cParseStandIn::instance();
    parse.initialize(applicationId, clientKey);
    logIn();
    if (s_objectId.empty()) {
        // Saves wait for this lookup. It just searches; a missing object is created by the first
        // save through findOrCreate.
        s_lookupInFlight = true;
        parse.getFirstObjectInBackground(kClassName, "deviceId", Platform::getDeviceId(),
                                         [](const std::string& found, const cParseStandIn::sError& error) {
                                             if (!found.empty())
                                                 s_objectId = found;
                                             else if (error.code == cParseStandIn::kObjectNotFound)
                                                 Platform::log("Parse object not found");
                                             else if (error.code != 0)
                                                 logError(error);
                                             else
                                                 Platform::log("Parse object not found");
                                             lookupDone();
                                         });
    }
    // The device's own user alone may read and write its objects.
    parse.setDefaultACL(false, true);
    s_enabled = true;
    Platform::log("(II) parse: profile mirror started");
    return true;
}

void parseProfileResume()
{
    if (!s_enabled)
        return;
    const cParseStandIn::sUser* user = cParseStandIn::instance().currentUser();
    // The case is ignored in the comparison. A user of another name, or none, leads to a new
    // log-in, which logIn skips if one is already running.
    if (user && strcasecmp(user->userName.c_str(), std::string(Platform::getDeviceId()).c_str()) == 0)
        return;
    logIn();
}

void parseProfilePause() {}

void parseProfileSave(const std::map<std::string, std::string>& extraFields)
{
    if (!s_enabled || !Engine::cProfile::m_this)
        return;
    using Value = cParseStandIn::sValue;
    tFields fields;
    addFields<int>(fields, [](int v) { return Value::ofInt(static_cast<int32_t>(v)); });
    // The cast keeps the 32 bits but not the sign: 4294967295 is sent as -1.
    addFields<unsigned int>(fields, [](unsigned int v) { return Value::ofInt(static_cast<int32_t>(v)); });
    addFields<long>(fields, [](int32_t v) { return Value::ofLong(v); });
    addFields<unsigned long>(fields, [](uint32_t v) { return Value::ofLong(v); });
    addFields<float>(fields, [](float v) { return Value::ofNumber(v); });
    addFields<double>(fields, [](double v) { return Value::ofNumber(v); });
    addFields<bool>(fields, [](bool v) { return Value::ofBool(v); });
    addFields<Engine::cString>(fields, [](const Engine::cString& v) { return Value::ofText(v); });
    addFields<Engine::cVector2>(fields, [](const Engine::cVector2& v) {
        std::ostringstream text;
        // Written as text, so (1.5, 2) becomes "1.5;2"; the stream's default precision gives six
        // significant digits.
        text << v.x << ";" << v.y;
        return Value::ofText(text.str());
    });
    // The profile's own fields win over extra ones of the same name. The names are compared after
    // parseFieldName has changed the profile's keys, but extra names are used as given.
    for (const auto& extra : extraFields)
        if (!fields.count(extra.first))
            fields[extra.first] = Value::ofText(extra.second);
    // Set last, so neither a property nor an extra field can replace them; findOrCreate finds the
    // object by deviceId.
    fields["deviceId"] = Value::ofText(Platform::getDeviceId());
    fields["lang"] = Value::ofText(Platform::getPreferredLanguage());

    // Names only: the values are the player's.
    std::string names;
    for (const auto& field : fields)
        names += (names.empty() ? "" : ", ") + field.first;
    // The precision cuts a long list of names to 900 bytes.
    Platform::log("(II) parse: profile save, %zu fields: %.900s", fields.size(), names.c_str());

    // Replaces a save still waiting, which is fine as each one holds the full profile. The move
    // comes after the log line, which still needs the fields.
    s_waiting = std::move(fields);
    flush(true);
}

void parseProfileFinish()
{
    if (s_enabled)
        cParseStandIn::instance().finishPending();
}

bool parseProfileEnabled()
{
    return s_enabled;
}

const std::string& parseObjectId()
{
    // The reference is to the live variable: empty until an id is known, and changed by a later
    // lookup or stop.
    return s_objectId;
}

void parseProfileStop()
{
    // Cleared before reset, so that a callback during it would find flush switched off. The
    // in-flight flags must go too, or the next start's logIn would return at once. A password file
    // stays; just the copy in memory is cleared.
    s_enabled = false;
    s_objectId.clear();
    s_loginInFlight = false;
    s_lookupInFlight = false;
    s_waiting.reset();
    s_memoryPassword.clear();
    cParseStandIn::instance().reset();
}

} // namespace tgn
