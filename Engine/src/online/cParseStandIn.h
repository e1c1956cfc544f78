#pragma once
// A local stand-in of the Parse backend client: users (log-in, sign-up, the
// current user), objects of named classes with typed fields and an access
// list, and a first-object query on one text field. Nothing leaves the
// machine: users and objects live in kFileName in the documents folder,
// written whenever a sign-up or a save changes them. Background operations
// run on the main thread queue and complete on the next frame, in the order
// they were asked. Outcomes come from the real state (an unknown user or no
// matching object: error 101) unless the config.plist section "ParseStandIn"
// forces one: "LogInError", "SignUpError", "QueryError", "SaveError" (a code;
// absent or 0 leaves the operation alone). Passwords are kept only as salted
// SHA-256 hashes.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Engine {

class cParseStandIn {
public:
    static constexpr const char* kFileName = "parse_standin.json";
    static constexpr int kConnectionFailed = 100;
    static constexpr int kObjectNotFound = 101;
    static constexpr int kUserNameTaken = 202;

    struct sError {
        int code = 0;
        std::string message;
    };

    struct sValue {
        enum eKind { kInt, kLong, kNumber, kBool, kText };
        eKind kind = kText;
        int64_t integer = 0;
        double number = 0;
        bool flag = false;
        std::string text;

        static sValue ofInt(int32_t value);
        static sValue ofLong(int64_t value);
        static sValue ofNumber(double value);
        static sValue ofBool(bool value);
        static sValue ofText(std::string value);
        bool operator==(const sValue& other) const;
    };
    using tFields = std::map<std::string, sValue>;

    struct sAccess {
        bool read = false;
        bool write = false;
    };
    struct sObject {
        std::string className;
        std::string objectId;
        tFields fields;
        std::map<std::string, sAccess> acl;   // user object id or "*" (everyone)
    };
    struct sUser {
        std::string objectId;
        std::string userName;
        std::string email;
        std::string salt;
        std::string passwordHash;
    };

    using tUserCompletion = std::function<void(bool succeeded, const sError& error)>;
    using tObjectCompletion = std::function<void(const std::string& objectId, const sError& error)>;

    static cParseStandIn& instance();

    // Keeps the keys (never written anywhere) and reads the store file.
    void initialize(const std::string& applicationId, const std::string& clientKey);
    bool isInitialized() const { return m_initialized; }

    void logInInBackground(const std::string& userName, const std::string& password, tUserCompletion done);
    void signUpInBackground(const std::string& userName, const std::string& password, const std::string& email,
                            tUserCompletion done);
    // The logged-in user, or null.
    const sUser* currentUser() const;

    // The access list new objects get: everyone may read, and/or the
    // current user may read and write.
    void setDefaultACL(bool publicRead, bool currentUserAccess);

    // The first object of the class, readable by the current user, whose
    // text field equals the value; error 101 when there is none.
    void getFirstObjectInBackground(const std::string& className, const std::string& field,
                                    const std::string& value, tObjectCompletion done);
    // Saves the fields into the object of that id (which the current user
    // must be allowed to write), or into a new object when the id is empty;
    // the completion gets the object's id.
    void saveInBackground(const std::string& className, const std::string& objectId, const tFields& fields,
                          tObjectCompletion done);

    // What the stand-in holds.
    const std::vector<sObject>& objects() const { return m_objects; }
    const std::vector<sUser>& users() const { return m_users; }
    struct sCounts {
        int logIns = 0;
        int signUps = 0;
        int queries = 0;
        int saves = 0;
    };
    const sCounts& counts() const { return m_counts; }

    // Runs the operations still queued, and those their completions ask
    // for, at once (at most limit); the program's end lets them finish.
    int finishPending(int limit = 64);
    bool hasPending() const { return !m_queue.empty(); }

    // Forgets everything in memory (not the file); operations still queued
    // are dropped.
    void reset();
    static std::string filePath();
    static bool passwordMatches(const sUser& user, const std::string& password);

private:
    cParseStandIn() = default;
    void post(std::function<void()> operation);
    // The code the configuration forces for an operation (0: none).
    static int forcedError(const char* key);
    static sError errorOf(int code);
    bool load();
    bool store();
    bool canRead(const sObject& object) const;
    bool canWrite(const sObject& object) const;
    std::string newObjectId() const;

    bool m_initialized = false;
    bool m_unreadable = false;   // the file exists but could not be read: never written over
    uint64_t m_generation = 0;
    uint64_t m_nextSequence = 1;
    std::deque<std::pair<uint64_t, std::function<void()>>> m_queue;
    std::string m_applicationId;
    std::string m_clientKey;
    std::vector<sUser> m_users;
    std::vector<sObject> m_objects;
    int m_currentUser = -1;
    bool m_defaultPublicRead = false;
    bool m_defaultUserAccess = false;
    sCounts m_counts;
};

} // namespace Engine
