/*
 * Keeps user accounts and access-controlled objects in memory and mirrors them to one JSON file.
 * Log-in, sign-up, query and save each queue an operation through post; it runs later on the main
 * thread, or sooner when finishPending drains the queue, and reports through its completion. The
 * first initialize fills the memory with load, and a sign-up or save rewrites the whole file with
 * store, taking its change back in memory if that fails. Which objects a query or save can reach
 * depends on the logged-in user, who is remembered in memory only.
 */
#include "online/cParseStandIn.h"

#include "FileHelpers.h"
#include "Platform.h"
#include "iHttpTransport.h"
#include "online/ReportStandIns.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace Engine {

namespace {

std::string hex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0x4F gives "4f".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

void randomBytes(unsigned char* bytes, size_t size)
{
    // RAND_bytes returns 1 only on success; on any other result the whole buffer is filled from
    // the system's random device instead.
    if (RAND_bytes(bytes, static_cast<int>(size)) == 1)
        return;
    std::random_device device;
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(device());
}

std::string sha256Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty result means that the digest failed. passwordMatches never accepts an empty stored
    // hash, so such a failure cannot let a password through.
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return std::string();
    return hex(digest, size);
}

std::string numberText(double value)
{
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value))
        return "0";
    char text[40];
    // Takes the fewest digits that read back as the same double. 0.1 is done at 15 digits, while
    // the sum 0.1 + 0.2 needs 17 and is written 0.30000000000000004.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    // A double of 2 prints as "2" and leaves as "2.0", which readValue takes for kNumber; "2"
    // would come back as kInt.
    std::string out = text;
    // Written as a number with a point or an exponent, so it reads back as one.
    if (out.find_first_of(".eEn") == std::string::npos)
        out += ".0";
    return out;
}

// A missing member and one that is not a string both give an empty text, which load uses to drop
// entries without their identifiers. The explicit length keeps any zero characters inside the
// text.
std::string textOf(const rapidjson::Value& object, const char* name)
{
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return std::string();
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// The tests run from narrow to wide because IsNumber is true for integers as well: 7 becomes kInt,
// 3000000000 kLong and 7.5 kNumber. Null, arrays and objects answer false and leave out untouched.
bool readValue(const rapidjson::Value& json, cParseStandIn::sValue& out)
{
    if (json.IsBool())
        out = cParseStandIn::sValue::ofBool(json.GetBool());
    else if (json.IsInt())
        out = cParseStandIn::sValue::ofInt(json.GetInt());
    else if (json.IsInt64())
        out = cParseStandIn::sValue::ofLong(json.GetInt64());
    else if (json.IsNumber())
        out = cParseStandIn::sValue::ofNumber(json.GetDouble());
    else if (json.IsString())
        out = cParseStandIn::sValue::ofText(std::string(json.GetString(), json.GetStringLength()));
    else
        return false;
    return true;
}

// The kind itself is not written; readValue works it out again from the form of the JSON value.
void appendValue(std::string& out, const cParseStandIn::sValue& value)
{
    switch (value.kind) {
    case cParseStandIn::sValue::kInt:
    case cParseStandIn::sValue::kLong: out += std::to_string(value.integer); break;
    case cParseStandIn::sValue::kNumber: out += numberText(value.number); break;
    case cParseStandIn::sValue::kBool: out += value.flag ? "true" : "false"; break;
    case cParseStandIn::sValue::kText: appendJsonString(out, value.text); break;
    }
}

} // namespace

cParseStandIn::sValue cParseStandIn::sValue::ofInt(int32_t value)
{
    sValue out;
    out.kind = kInt;
    out.integer = value;
    return out;
}

cParseStandIn::sValue cParseStandIn::sValue::ofLong(int64_t value)
{
    sValue out;
    out.kind = kLong;
    out.integer = value;
    return out;
}

cParseStandIn::sValue cParseStandIn::sValue::ofNumber(double value)
{
    sValue out;
    out.kind = kNumber;
    out.number = value;
    return out;
}

cParseStandIn::sValue cParseStandIn::sValue::ofBool(bool value)
{
    sValue out;
    out.kind = kBool;
    out.flag = value;
    return out;
}

cParseStandIn::sValue cParseStandIn::sValue::ofText(std::string value)
{
    sValue out;
    out.kind = kText;
    out.text = std::move(value);
    return out;
}

// Compares every member, not just the one that kind selects. That works because the factory
// functions above set one member and leave the rest at their defaults. ofInt(1) and ofLong(1)
// differ by their kind.
bool cParseStandIn::sValue::operator==(const sValue& other) const
{
    return kind == other.kind && integer == other.integer && number == other.number && flag == other.flag &&
           text == other.text;
}

cParseStandIn& cParseStandIn::instance()
{
    // Built at the first call and kept until the program ends.
    static cParseStandIn standIn;
    return standIn;
}

std::string cParseStandIn::filePath()
{
    return std::string(Platform::getDocumentsPath()) + "/" + kFileName;
}

void cParseStandIn::initialize(const std::string& applicationId, const std::string& clientKey)
{
    m_applicationId = applicationId;
    m_clientKey = clientKey;
    // Only the first call, or the first after a reset, reads the file. Later calls just replace
    // the two keys, so the data in memory and the logged-in user stay.
    if (!m_initialized)
        load();
    m_initialized = true;
    Platform::log("(II) parse stand-in: ready, the store is \"%s\"", kFileName);
}

void cParseStandIn::reset()
{
    // Tasks already handed to the platform compare this number with the one they captured and
    // return. The operations dropped here never run, so their completions are never called. The
    // file is not touched, and the next initialize loads it again.
    ++m_generation;
    m_queue.clear();
    m_initialized = false;
    m_unreadable = false;
    m_applicationId.clear();
    m_clientKey.clear();
    m_users.clear();
    m_objects.clear();
    m_currentUser = -1;
    m_defaultPublicRead = false;
    m_defaultUserAccess = false;
    m_counts = sCounts();
}

void cParseStandIn::post(std::function<void()> operation)
{
    // The number ties a platform task to its operation. With 1, 2 and 3 queued and 1 run early by
    // finishPending, the task for 1 finds 2 at the front and returns, and the task for 2 then runs
    // 2.
    const uint64_t sequence = m_nextSequence++;
    m_queue.emplace_back(sequence, std::move(operation));
    const uint64_t generation = m_generation;
    Platform::postToMainThread([this, generation, sequence] {
        // Operations run in order; one finished early is not run again.
        if (generation != m_generation || m_queue.empty() || m_queue.front().first != sequence)
            return;
        // Moved out and popped before it runs, so an operation that calls finishPending itself
        // does not meet its own entry again.
        std::function<void()> operation = std::move(m_queue.front().second);
        m_queue.pop_front();
        operation();
    });
}

int cParseStandIn::finishPending(int limit)
{
    int ran = 0;
    // An operation may queue further ones while this loop runs, and those are taken in the same
    // pass; the limit is what ends a chain that keeps feeding itself.
    while (!m_queue.empty() && ran < limit) {
        std::function<void()> operation = std::move(m_queue.front().second);
        m_queue.pop_front();
        operation();
        ++ran;
    }
    return ran;
}

// Each operation asks this when it runs, not when it is queued. Zero lets it go on; any other
// value becomes its error code and replaces the normal work.
int cParseStandIn::forcedError(const char* key)
{
    const Platform::cPlistValue& section = Platform::getBundlePropertyList("config")["ParseStandIn"];
    return static_cast<int>(section[key].asInt(0));
}

cParseStandIn::sError cParseStandIn::errorOf(int code)
{
    sError error;
    error.code = code;
    switch (code) {
    case kConnectionFailed: error.message = "the service cannot be reached"; break;
    case kObjectNotFound: error.message = "no object matches"; break;
    case kUserNameTaken: error.message = "the user name is taken"; break;
    // A code without its own text is still passed on in error.code.
    default: error.message = "the service refused the operation"; break;
    }
    return error;
}

const cParseStandIn::sUser* cParseStandIn::currentUser() const
{
    // The user is held as an index because m_users may move its elements when it grows; -1 means
    // nobody. The returned pointer is good only until m_users changes.
    return m_currentUser >= 0 && m_currentUser < static_cast<int>(m_users.size()) ? &m_users[m_currentUser]
                                                                                 : nullptr;
}

bool cParseStandIn::passwordMatches(const sUser& user, const std::string& password)
{
    // Must build the hashed text exactly as signUpInBackground does, the salt's hex text followed
    // by the password, or no stored account could log in.
    return !user.passwordHash.empty() && sha256Hex(user.salt + password) == user.passwordHash;
}

void cParseStandIn::logInInBackground(const std::string& userName, const std::string& password,
                                      tUserCompletion done)
{
    post([this, userName, password, done] {
        // Counted before the outcome is known, so refused log-ins count too.
        ++m_counts.logIns;
        sError error;
        if (const int forced = forcedError("LogInError"))
            error = errorOf(forced);
        else {
            // Starts as a failure that only a match clears. An unknown name and a wrong password
            // give the same error, and a failed log-in leaves the earlier user logged in.
            error = errorOf(kObjectNotFound);
            for (size_t i = 0; i < m_users.size(); ++i)
                if (m_users[i].userName == userName && passwordMatches(m_users[i], password)) {
                    m_currentUser = static_cast<int>(i);
                    error = sError();
                }
        }
        if (done)
            done(error.code == 0, error);
    });
}

void cParseStandIn::signUpInBackground(const std::string& userName, const std::string& password,
                                       const std::string& email, tUserCompletion done)
{
    post([this, userName, password, email, done] {
        ++m_counts.signUps;
        sError error;
        if (const int forced = forcedError("SignUpError"))
            error = errorOf(forced);
        // The name is checked when the operation runs, so of two queued sign-ups with one name the
        // second is refused. The test of error.code keeps a forced error from being overwritten.
        for (const sUser& user : m_users)
            if (error.code == 0 && user.userName == userName)
                error = errorOf(kUserNameTaken);
        if (error.code == 0) {
            sUser user;
            user.objectId = newObjectId();
            user.userName = userName;
            user.email = email;
            unsigned char salt[16];
            // Each user gets a fresh salt, so equal passwords end up with different hashes. It is
            // kept and hashed as 32 hex digits, not as the 16 raw bytes.
            randomBytes(salt, sizeof salt);
            user.salt = hex(salt, sizeof salt);
            user.passwordHash = sha256Hex(user.salt + password);
            m_users.push_back(user);
            // The new user is logged in only once the file holds the account. If writing fails,
            // the entry is taken off again, so memory does not run ahead of the file.
            if (store()) {
                m_currentUser = static_cast<int>(m_users.size()) - 1;
            } else {
                m_users.pop_back();
                error = errorOf(kConnectionFailed);
            }
        }
        if (done)
            done(error.code == 0, error);
    });
}

void cParseStandIn::setDefaultACL(bool publicRead, bool currentUserAccess)
{
    // Read when a creating save runs, so a change also reaches creations that are already queued;
    // existing objects keep their ACL.
    m_defaultPublicRead = publicRead;
    m_defaultUserAccess = currentUserAccess;
}

// The "*" entry is tried first, then the entry under the logged-in user's id. With nobody logged
// in, the end iterator stands for "no entry", and an object with an empty ACL can be read by
// nobody.
bool cParseStandIn::canRead(const sObject& object) const
{
    const auto everyone = object.acl.find("*");
    if (everyone != object.acl.end() && everyone->second.read)
        return true;
    const sUser* user = currentUser();
    const auto own = user ? object.acl.find(user->objectId) : object.acl.end();
    return own != object.acl.end() && own->second.read;
}

// Same search as canRead, but on the write flag: an object with public read only can be changed
// just by a user whose own entry grants write.
bool cParseStandIn::canWrite(const sObject& object) const
{
    const auto everyone = object.acl.find("*");
    if (everyone != object.acl.end() && everyone->second.write)
        return true;
    const sUser* user = currentUser();
    const auto own = user ? object.acl.find(user->objectId) : object.acl.end();
    return own != object.acl.end() && own->second.write;
}

void cParseStandIn::getFirstObjectInBackground(const std::string& className, const std::string& field,
                                               const std::string& value, tObjectCompletion done)
{
    post([this, className, field, value, done] {
        ++m_counts.queries;
        sError error;
        std::string found;
        if (const int forced = forcedError("QueryError"))
            error = errorOf(forced);
        else {
            // Takes the first match in stored order, which is the order of creation. Objects that
            // the user may not read are passed over, so they end in the same kObjectNotFound as no
            // match at all. Fields that are not text never match, whatever their value.
            for (const sObject& object : m_objects) {
                const auto it = object.fields.find(field);
                if (object.className == className && it != object.fields.end() &&
                    it->second.kind == sValue::kText && it->second.text == value && canRead(object)) {
                    found = object.objectId;
                    break;
                }
            }
            if (found.empty())
                error = errorOf(kObjectNotFound);
        }
        if (done)
            done(found, error);
    });
}

void cParseStandIn::saveInBackground(const std::string& className, const std::string& objectId,
                                     const tFields& fields, tObjectCompletion done)
{
    post([this, className, objectId, fields, done] {
        ++m_counts.saves;
        sError error;
        std::string id = objectId;
        if (const int forced = forcedError("SaveError")) {
            error = errorOf(forced);
        } else if (objectId.empty()) {
            sObject object;
            object.className = className;
            object.objectId = newObjectId();
            object.fields = fields;
            // When neither grant applies, for instance with user access on but nobody logged in,
            // the ACL stays empty, and canRead and canWrite then refuse the object to everybody.
            if (m_defaultPublicRead)
                object.acl["*"].read = true;
            if (const sUser* user = currentUser(); user && m_defaultUserAccess)
                object.acl[user->objectId] = sAccess{true, true};
            m_objects.push_back(object);
            id = object.objectId;
            // The object just added is the last one, so removing the last element undoes exactly
            // this creation.
            if (!store()) {
                m_objects.pop_back();
                error = errorOf(kConnectionFailed);
            }
        } else {
            sObject* target = nullptr;
            // A wrong class, an unknown id and a missing write right all leave target null and
            // give the same error.
            for (sObject& object : m_objects)
                if (object.className == className && object.objectId == objectId && canWrite(object))
                    target = &object;
            if (!target) {
                error = errorOf(kObjectNotFound);
            } else {
                // Saving merges: fields a=1, b=2 saved with b=3, c=4 become a=1, b=3, c=4. The
                // copy of the old fields is what restores them, added names included, if the file
                // cannot be written.
                const tFields before = target->fields;
                for (const auto& entry : fields)
                    target->fields[entry.first] = entry.second;
                if (!store()) {
                    target->fields = before;
                    error = errorOf(kConnectionFailed);
                }
            }
        }
        // The completion gets an id only on success, either the new one or the one passed in; on
        // failure it is empty.
        if (error.code != 0)
            id.clear();
        if (done)
            done(id, error);
    });
}

std::string cParseStandIn::newObjectId() const
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    randomBytes(bytes, sizeof bytes);
    std::string id;
    // Each byte picks one of 62 characters by its remainder: 200 % 62 is 14, the letter O. Ten
    // bytes give a ten-character id.
    for (const unsigned char byte : bytes)
        id += letters[byte % 62];
    return id;
}

bool cParseStandIn::load()
{
    m_users.clear();
    m_objects.clear();
    m_currentUser = -1;
    m_unreadable = false;
    std::ifstream in(filePath(), std::ios::binary);
    // A file that cannot be opened, as on the first run, counts as an empty store; the first
    // successful store then creates it.
    if (!in)
        return true;
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    rapidjson::Document document;
    if (parseJsonText(body.c_str(), body.size(), document).IsError() || !document.IsObject()) {
        Platform::log("(EE) parse stand-in: \"%s\" cannot be read; it is left as it is", kFileName);
        // Makes store refuse from now on, so the unreadable file is not replaced by an almost
        // empty one. Sign-ups and saves that get as far as store end in kConnectionFailed until
        // the flag is cleared, as reset does.
        m_unreadable = true;
        return false;
    }
    const auto users = document.FindMember("users");
    if (users != document.MemberEnd() && users->value.IsArray())
        for (const rapidjson::Value& item : users->value.GetArray()) {
            if (!item.IsObject())
                continue;
            sUser user;
            user.objectId = textOf(item, "objectId");
            user.userName = textOf(item, "username");
            user.email = textOf(item, "email");
            user.salt = textOf(item, "salt");
            user.passwordHash = textOf(item, "passwordHash");
            // Entries without an id or a name are dropped, and the next store writes the file
            // without them.
            if (!user.objectId.empty() && !user.userName.empty())
                m_users.push_back(user);
        }
    const auto objects = document.FindMember("objects");
    if (objects != document.MemberEnd() && objects->value.IsArray())
        for (const rapidjson::Value& item : objects->value.GetArray()) {
            if (!item.IsObject())
                continue;
            sObject object;
            object.className = textOf(item, "className");
            object.objectId = textOf(item, "objectId");
            if (object.className.empty() || object.objectId.empty())
                continue;
            const auto fields = item.FindMember("fields");
            if (fields != item.MemberEnd() && fields->value.IsObject())
                for (const auto& field : fields->value.GetObject()) {
                    sValue value;
                    // A field whose JSON type has no sValue kind is left out, while the rest of
                    // the object is kept.
                    if (readValue(field.value, value))
                        object.fields[std::string(field.name.GetString(), field.name.GetStringLength())] = value;
                }
            const auto acl = item.FindMember("ACL");
            if (acl != item.MemberEnd() && acl->value.IsObject())
                for (const auto& entry : acl->value.GetObject()) {
                    if (!entry.value.IsObject())
                        continue;
                    sAccess access;
                    const auto read = entry.value.FindMember("read");
                    const auto write = entry.value.FindMember("write");
                    // Only a JSON true grants the right; a missing flag, a number or the text
                    // "true" leaves it denied.
                    access.read = read != entry.value.MemberEnd() && read->value.IsTrue();
                    access.write = write != entry.value.MemberEnd() && write->value.IsTrue();
                    object.acl[std::string(entry.name.GetString(), entry.name.GetStringLength())] = access;
                }
            m_objects.push_back(object);
        }
    return true;
}

bool cParseStandIn::store()
{
    // load sets this flag when the file was there but could not be parsed.
    if (m_unreadable)
        return false;
    std::string json = "{\n\"users\": [";
    for (size_t i = 0; i < m_users.size(); ++i) {
        const sUser& user = m_users[i];
        // The comma goes in front of every entry but the first, so none trails at the end, which
        // JSON does not allow.
        json += i ? ",\n  {" : "\n  {";
        json += "\"objectId\":";
        appendJsonString(json, user.objectId);
        json += ",\"username\":";
        appendJsonString(json, user.userName);
        json += ",\"email\":";
        appendJsonString(json, user.email);
        // Only the salt and the hash are written, never the password.
        json += ",\"salt\":";
        appendJsonString(json, user.salt);
        json += ",\"passwordHash\":";
        appendJsonString(json, user.passwordHash);
        json += "}";
    }
    json += "],\n\"objects\": [";
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const sObject& object = m_objects[i];
        json += i ? ",\n  {" : "\n  {";
        json += "\"className\":";
        appendJsonString(json, object.className);
        json += ",\"objectId\":";
        appendJsonString(json, object.objectId);
        json += ",\"ACL\":{";
        bool first = true;
        for (const auto& entry : object.acl) {
            if (!first)
                json += ',';
            first = false;
            appendJsonString(json, entry.first);
            // Both flags are always written out as true or false, the form that load tests for.
            json += std::string(":{\"read\":") + (entry.second.read ? "true" : "false") +
                    ",\"write\":" + (entry.second.write ? "true" : "false") + "}";
        }
        json += "},\"fields\":{";
        first = true;
        for (const auto& entry : object.fields) {
            if (!first)
                json += ',';
            first = false;
            json += "\n    ";
            appendJsonString(json, entry.first);
            json += ':';
            appendValue(json, entry.second);
        }
        json += "}}";
    }
    json += "]\n}\n";
    // Mode 0600 limits the file to its owner, since it holds e-mail addresses and password hashes.
    // Any result but zero is an error number, and the false returned for it makes the caller undo
    // its change in memory.
    const int error = writeFileAtomically(filePath(), json.data(), json.size(), 0600);
    if (error != 0) {
        Platform::log("(EE) parse stand-in: writing \"%s\" failed (%s)", kFileName, errnoName(error).c_str());
        return false;
    }
    return true;
}

} // namespace Engine
