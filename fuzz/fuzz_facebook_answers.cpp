// Facebook client answers through their readers: the Graph and FQL JSON
// texts and a web dialog's result URL.

#include "FacebookAnswers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    sFacebookUser user;
    if (!facebook::parseUser(text, user) && (!user.id.empty() || !user.name.empty()))
        std::abort();   // a refused answer leaves an empty record
    std::vector<sFacebookUser> users;
    if (!facebook::parseUsers(text, users) && !users.empty())
        std::abort();
    if (!facebook::parseFqlUsers(text, sFacebookUser::BY_ID, users) && !users.empty())
        std::abort();
    for (const sFacebookUser& one : users)
        if (one.type != sFacebookUser::BY_ID)
            std::abort();
    sFacebookGroup group;
    if (!facebook::parseGroup(text, group) && (group.likes != 0 || !group.id.empty()))
        std::abort();
    bool liked = true;
    if (!facebook::parseLiked(text, "900", liked) && liked)
        std::abort();
    std::vector<facebook::sAppRequest> requests;
    if (!facebook::parseAppRequests(text, requests) && !requests.empty())
        std::abort();
    const auto query = facebook::decodeDialogQuery(text);
    const std::string recipients = facebook::dialogRecipients(query);
    if (recipients.size() > text.size() + query.size())
        std::abort();   // the recipients come from the URL's own text
    return 0;
}
