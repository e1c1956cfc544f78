#include "TwitterDelegate.h"

#include "Platform.h"

#include <utility>

namespace {
std::string s_defaultUrl;
std::string s_hashTag;
} // namespace

void setTweetDefaults(const std::string& url, const std::string& hashTag)
{
    s_defaultUrl = url;
    s_hashTag = hashTag;
}

std::string composeTweet(const char* message)
{
    std::string text = message ? message : "";
    if (!s_hashTag.empty())
        text += (text.empty() ? "" : " ") + s_hashTag;
    return text;
}

void tweetMessageWithUrl(const char* message, const char* url, TweetCompletion completion)
{
    const std::string link = url ? url : s_defaultUrl;
    Platform::log("(II) Twitter: tweet \"%s\" %s (local stand-in, not posted)", composeTweet(message).c_str(),
                  link.c_str());
    if (completion)
        Platform::postToMainThread([done = std::move(completion)] { done(false); });
}
