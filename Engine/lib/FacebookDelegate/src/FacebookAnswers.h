#pragma once
// Readers of the Facebook client's answers: Graph and FQL JSON texts and
// the result URLs of the web dialogs. Answers are outside input: every
// reader checks the types it reads and refuses another shape.

#include "FacebookDelegate.h"

#include <map>
#include <string>
#include <vector>

namespace facebook {

struct sAppRequest {
    std::string id;
    std::string from;
    std::string data;
    bool hasData = false;
};

// "me", or an id of digits only: what may go into a request path.
bool isUsableId(const std::string& id);

// One person: "id" (text or number), "name", "email", "picture"."data"."url".
bool parseUser(const std::string& json, sFacebookUser& out);
// "data": a list of such people.
bool parseUsers(const std::string& json, std::vector<sFacebookUser>& out);
// FQL rows "uid", "name", "pic_square", as records of the given type.
bool parseFqlUsers(const std::string& json, sFacebookUser::eUserType type, std::vector<sFacebookUser>& out);
bool parseGroup(const std::string& json, sFacebookGroup& out);
// Whether "data" lists the page id.
bool parseLiked(const std::string& json, const std::string& pageId, bool& liked);
bool parseAppRequests(const std::string& json, std::vector<sAppRequest>& out);

// A URL's query, percent escapes decoded, split into names and values
// (values decoded once more; a later equal name wins).
std::map<std::string, std::string> decodeDialogQuery(const std::string& url);
// The values of "to[0]", "to[1]", ... up to the first missing index, joined with ",".
std::string dialogRecipients(const std::map<std::string, std::string>& query);
// A quoted FQL string literal, quotes and backslashes inside escaped.
std::string quoteFqlLiteral(const std::string& text);

} // namespace facebook
