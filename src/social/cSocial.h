#pragma once
// Facebook and Twitter as the shell starts them: local stand-ins that log
// what they would post, the Open Graph stories of "facebook/facebook.xml",
// and the share parameters of the tweet sheet.

#include "cString.h"

#include <string>
#include <vector>

class cSurvivalFBDelegate {};

class cFacebookComponent {
public:
    explicit cFacebookComponent(cSurvivalFBDelegate* delegate) : m_delegate(delegate) {}
    // Opens a session; the stand-in logs and reports no session.
    void login();
    cSurvivalFBDelegate* delegate() const { return m_delegate; }

private:
    cSurvivalFBDelegate* m_delegate;
};

// Takes the delegate; answers the one component (made on first call).
cFacebookComponent* initFacebook(cSurvivalFBDelegate* delegate);
cFacebookComponent* getFacebook();
void releaseFacebook();

namespace Engine {
class cFacebookStoriesManager {
public:
    struct sStory {
        std::string name;
        int type = 0;
        int gateHours = 0;
    };
    cFacebookStoriesManager(const char* path, cFacebookComponent* component);
    virtual ~cFacebookStoriesManager() = default;
    // Posts when the hours since lastPost (a packed local time, 0: never)
    // reach the type's gate; answers whether it did.
    virtual bool post(int type, int lastPost, const std::string& parameter);
    const std::vector<sStory>& stories() const { return m_stories; }

private:
    cFacebookComponent* m_component;
    std::vector<sStory> m_stories;
};
} // namespace Engine

void initTwitter();
void setTwitterShareParams(const Engine::cString& url, const Engine::cString& hashTag);
void releaseTwitter();
bool isTwitterStarted();
const Engine::cString& getTwitterShareUrl();
const Engine::cString& getTwitterHashTag();
