#pragma once
// Open Graph posts of game events: achievements (a URL posted to the
// player's achievements) and stories (an action of the game's namespace on
// an object URL), as "facebook/facebook.xml" describes them, each post type
// at most once per its time-out.

#include "FacebookDelegate.h"

#include <cstdint>
#include <map>
#include <string>

namespace Engine {

class iXML;

class cFacebookStoriesManager {
public:
    enum ePostType { STORY = 0, ACHIEVEMENT = 1 };
    enum eStoryType { EARN = 0, FINISH = 1, JOIN = 2, LIKE = 3, PASS = 4, TAKE = 5, UNKNOWN = 6 };

    struct StoryParams {
        std::string objectType;
        std::string objectUrl;
        std::string actionType;
    };
    struct StoryConfig {
        uint16_t timeout = 0;   // hours between two posts of one type
    };
    using Params = std::map<std::string, std::string>;

    // A null element leaves everything empty.
    cFacebookStoriesManager(const iXML* element, cFacebookComponent* component);
    // Loads the document through the resource manager; a missing file leaves everything empty.
    cFacebookStoriesManager(const char* path, cFacebookComponent* component);
    virtual ~cFacebookStoriesManager() = default;

    // lastPost: the packed local time of the caller's previous post. True
    // unless the time-out refused the post.
    virtual bool post(int type, uint32_t lastPost, const Params& params);
    // Whether the real hours since lastPost reach the type's time-out (a
    // time in the future passes).
    bool isPostAllowed(int type, uint32_t lastPost) const;
    std::string getAchievementUrl(const std::string& id) const;
    StoryParams getStoryParams(const std::string& typeName) const;
    StoryParams getStoryParams(eStoryType type) const;

    static eStoryType storyTypeOf(const std::string& name);
    const std::string& nameSpace() const { return m_namespace; }

private:
    void read(const iXML* element);

    std::string m_namespace;
    std::map<std::string, std::string> m_achievements;
    std::map<eStoryType, StoryParams> m_stories;
    std::map<std::string, eStoryType> m_storyNames;
    std::map<ePostType, StoryConfig> m_limits;
    cFacebookComponent* m_component;
};

} // namespace Engine
