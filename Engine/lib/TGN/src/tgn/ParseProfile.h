#pragma once
// The Parse profile mirror: one "Profile" object per device holding every
// profile property, the device identifier, the language and the caller's
// extra fields. It runs only when the bundle configuration names the
// application ("ParseAppID" and "ParseClientId"). The device logs in as a
// Parse user named by its identifier with a random password of its own;
// the objects it creates are readable and writable by that user alone. One
// query or creation is in flight at a time: saves wait for the object id
// (and for a logged-in user), then the latest one is sent.

#include <map>
#include <string>

namespace tgn {

// Starts the mirror with its stored object id (empty for none); false (and
// the mirror stays off) without the configuration keys.
bool parseProfileStart(const std::string& objectId);
// Logs in again unless this device's user is the current one.
void parseProfileResume();
void parseProfilePause();
// Mirrors the profile properties with the extra text fields.
void parseProfileSave(const std::map<std::string, std::string>& extraFields);
// "a" + key for a key starting with a decimal digit, else the key.
std::string parseFieldName(const std::string& key);
bool parseProfileEnabled();
// Lets the background operations still in flight finish (the program ends).
void parseProfileFinish();
// The Parse object id of this device's "Profile" object (empty until known).
const std::string& parseObjectId();
// The name of the file, through the file manager, that keeps the password.
constexpr const char* kParsePasswordFile = "parse_user.dat";
// Back to the state before start (tests, shut-down).
void parseProfileStop();

inline void parseOnPause() { parseProfilePause(); }
inline void parseOnResume() { parseProfileResume(); }
inline bool parseIsInitialised() { return parseProfileEnabled(); }

} // namespace tgn

// The names the game shell and the game state use.
inline bool parseInit(const std::string& objectId) { return tgn::parseProfileStart(objectId); }
inline void parseSaveProfile(const std::map<std::string, std::string>& values) { tgn::parseProfileSave(values); }
