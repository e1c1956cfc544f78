/*
 * Keeps a started flag and the tweet sheet's link and hash tag in file-local state; setting the
 * parameters also passes them to the Twitter delegate as its defaults, and release clears the flag
 * and both copies.
 */
#include "cSocial.h"

#include "TwitterDelegate.h"

namespace {
bool s_twitter = false;
Engine::cString s_shareUrl;
Engine::cString s_hashTag;
} // namespace

void initTwitter()
{
    s_twitter = true;
}

void setTwitterShareParams(const Engine::cString& url, const Engine::cString& hashTag)
{
    s_shareUrl = url;
    s_hashTag = hashTag;
    setTweetDefaults(std::string(url), std::string(hashTag));
}

void releaseTwitter()
{
    s_twitter = false;
    s_shareUrl.clear();
    s_hashTag.clear();
    setTweetDefaults("", "");
}

bool isTwitterStarted()
{
    return s_twitter;
}

const Engine::cString& getTwitterShareUrl()
{
    return s_shareUrl;
}

const Engine::cString& getTwitterHashTag()
{
    return s_hashTag;
}
