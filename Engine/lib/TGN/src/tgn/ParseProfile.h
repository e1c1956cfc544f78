#pragma once
// The online profile mirror: a copy of the profile properties kept by a
// backend service. It runs only when the bundle configuration names the
// service ("ParseAppID" and "ParseClientId"); here a local stand-in that
// logs the names of the keys it would send, never their values.

#include <map>
#include <string>

namespace tgn {

// Starts the mirror with its stored object id (empty for a new one); false
// (and the mirror stays off) without the configuration keys.
bool parseProfileStart(const std::string& objectId);
// Merges the text map with every profile property and "sends" it.
void parseProfileSave(const std::map<std::string, std::string>& values);
void parseOnPause();
void parseOnResume();
bool parseIsInitialised();
const std::string& parseObjectId();
// Back to the state before start (tests, shut-down).
void parseProfileStop();

} // namespace tgn

// The names the game shell and the game state use.
inline bool parseInit(const std::string& objectId) { return tgn::parseProfileStart(objectId); }
inline void parseSaveProfile(const std::map<std::string, std::string>& values) { tgn::parseProfileSave(values); }
