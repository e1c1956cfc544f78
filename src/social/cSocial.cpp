#include "cSocial.h"

#include "Conversions.h"
#include "DateTime.h"
#include "TwitterDelegate.h"
#include "Platform.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

#include <ctime>
#include <memory>

namespace {
std::unique_ptr<cFacebookComponent> s_facebook;
bool s_twitter = false;
Engine::cString s_shareUrl;
Engine::cString s_hashTag;
} // namespace

void cFacebookComponent::login()
{
    Platform::log("(II) Facebook: login requested (local stand-in, no session)");
}

cFacebookComponent* initFacebook(cSurvivalFBDelegate* delegate)
{
    if (!s_facebook)
        s_facebook = std::make_unique<cFacebookComponent>(delegate);
    return s_facebook.get();
}

cFacebookComponent* getFacebook()
{
    return s_facebook.get();
}

void releaseFacebook()
{
    s_facebook.reset();
}

Engine::cFacebookStoriesManager::cFacebookStoriesManager(const char* path, cFacebookComponent* component)
    : m_component(component)
{
    const cXmlHolder document{Engine::cString(path ? path : "")};
    if (!document)
        return;
    const size_t count = document->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        iXML* child = nullptr;
        if (!document->getChild(i, child) || !child)
            continue;
        sStory story;
        story.name = Engine::cString(child->getAttribute("name"));
        story.type << child->getAttribute("type");
        story.gateHours << child->getAttribute("gate_hours");
        m_stories.push_back(story);
    }
}

bool Engine::cFacebookStoriesManager::post(int type, int lastPost, const std::string& parameter)
{
    for (const sStory& story : m_stories) {
        if (story.type != type)
            continue;
        if (lastPost != 0) {
            // lastPost is a packed local time (minutes at most).
            std::tm last = Engine::unpackDateTime(static_cast<uint32_t>(lastPost));
            last.tm_isdst = -1;
            const std::time_t then = std::mktime(&last);
            if (then != static_cast<std::time_t>(-1)) {
                const double hours = std::difftime(std::time(nullptr), then) / 3600.0;
                if (hours < story.gateHours)
                    return false;
            }
        }
        if (!m_component)
            return false;
        Platform::log("(II) Facebook: story %s (%s) would be posted", story.name.c_str(), parameter.c_str());
        return true;
    }
    return false;
}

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
