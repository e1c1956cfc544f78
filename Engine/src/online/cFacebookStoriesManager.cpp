/*
 * Turns game events into Facebook posts from tables read out of an XML document. The constructors
 * fill the achievement, story and time-out maps through read, and later calls only look things up.
 * A post first passes the time-out check, then its URL or story definition is resolved and handed
 * to the component. No post times are stored here, so the caller must remember the last one and
 * pass it in.
 */
#include "online/cFacebookStoriesManager.h"

#include "DateTime.h"
#include "Platform.h"
#include "iResource.h"
#include "iResourceManager.h"
#include "iXML.h"

#include <ctime>

namespace Engine {

namespace {

std::string attribute(const iXML* element, const char* name)
{
    return std::string(cString(element->getAttribute(name)));
}

// Gives 0 for a missing or malformed attribute, and isPostAllowed takes 0 as no limit. "24" gives
// 24, "-1" fails the digit check, and "70000" passes it but exceeds 65535, so both give 0.
uint16_t hoursOf(const iXML* element)
{
    const std::string text = attribute(element, "timeout");
    // The length and digit checks must come before std::stoul, which throws on text that is no
    // number or is too large.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(text) > 65535) {
        if (!text.empty())
            Platform::log("(WW) facebook stories: timeout \"%s\" is not an hour count", text.c_str());
        return 0;
    }
    return static_cast<uint16_t>(std::stoul(text));
}

} // namespace

cFacebookStoriesManager::eStoryType cFacebookStoriesManager::storyTypeOf(const std::string& name)
{
    // The match is exact and case-sensitive: "earn" gives EARN, "Earn" gives UNKNOWN.
    static const std::map<std::string, eStoryType> kTypes = {
        {"earn", EARN}, {"finish", FINISH}, {"join", JOIN}, {"like", LIKE}, {"pass", PASS}, {"take", TAKE},
    };
    const auto it = kTypes.find(name);
    return it == kTypes.end() ? UNKNOWN : it->second;
}

cFacebookStoriesManager::cFacebookStoriesManager(const iXML* element, cFacebookComponent* component)
    : m_component(component)
{
    read(element);
}

cFacebookStoriesManager::cFacebookStoriesManager(const char* path, cFacebookComponent* component)
    : m_component(component)
{
    iResourceManager* resources = iResourceManager::m_this;
    if (!path || !resources)
        return;
    iXML* document = resources->getXML(cString(path));
    if (!document)
        return;
    // read copies the attributes into strings, so nothing here refers to the document once it is
    // deleted.
    read(document);
    // Must come before the delete, or forget would be given a dangling pointer.
    if (auto* resource = dynamic_cast<iResource*>(document))
        resources->forget(resource);
    delete document;
}

void cFacebookStoriesManager::read(const iXML* root)
{
    if (!root)
        return;
    m_namespace = attribute(root, "app_id");
    iXML* achievements = nullptr;
    if (!root->getChild(cString("achievements"), achievements) || !achievements)
        return;
    m_limits[ACHIEVEMENT].timeout = hoursOf(achievements);
    const size_t count = achievements->getChildCount(cString("achievement"));
    for (size_t i = 0; i < count; ++i) {
        iXML* child = nullptr;
        // When an id occurs twice, the later entry wins.
        if (achievements->getChild(i, child) && child)
            m_achievements[attribute(child, "id")] = attribute(child, "uri");
    }
    iXML* stories = nullptr;
    if (!root->getChild(cString("stories"), stories) || !stories)
        return;
    m_limits[STORY].timeout = hoursOf(stories);
    const size_t storyCount = stories->getChildCount(cString("story"));
    for (size_t i = 0; i < storyCount; ++i) {
        iXML* child = nullptr;
        if (!stories->getChild(i, child) || !child)
            continue;
        const std::string name = attribute(child, "type");
        const eStoryType type = storyTypeOf(name);
        // The braces fill StoryParams by position: object type, object URL, action type. Names
        // that storyTypeOf does not know share the UNKNOWN entry, where the last one read stays.
        m_stories[type] = {attribute(child, "object_type"), attribute(child, "uri"), attribute(child, "action_type")};
        m_storyNames[name] = type;
    }
}

bool cFacebookStoriesManager::isPostAllowed(int type, uint32_t lastPost) const
{
    // Filters the value before the cast to ePostType below.
    if (type != STORY && type != ACHIEVEMENT)
        return true;   // no time-out for a type without one
    const auto limit = m_limits.find(static_cast<ePostType>(type));
    if (limit == m_limits.end() || limit->second.timeout == 0)
        return true;
    std::tm last = unpackDateTime(lastPost);
    // -1 lets mktime work out daylight saving for each time, so the difference is in elapsed
    // hours: from 01:00 to 04:00 on a night when the clock skips an hour counts as 2.
    last.tm_isdst = -1;
    std::tm now = Platform::getLocalWallTime();
    now.tm_isdst = -1;
    const std::time_t then = std::mktime(&last);
    const std::time_t current = std::mktime(&now);
    // A time that mktime cannot convert does not block the post.
    if (then == static_cast<std::time_t>(-1) || current == static_cast<std::time_t>(-1))
        return true;
    const double hours = std::difftime(current, then) / 3600.0;
    // With a time-out of 24, a post 23.5 hours after the last is refused and one after exactly 24
    // passes. A negative difference passes too, so setting the clock back does not lock posting.
    return hours < 0 || hours >= limit->second.timeout;
}

bool cFacebookStoriesManager::post(int type, uint32_t lastPost, const Params& params)
{
    if (!isPostAllowed(type, lastPost))
        return false;
    if (type == ACHIEVEMENT) {
        const auto id = params.find("id");
        const std::string url = getAchievementUrl(id == params.end() ? "" : id->second);
        // An unknown id or a null component sends nothing, yet the result stays true, because
        // false is kept for the time-out.
        if (!url.empty() && m_component)
            m_component->postAchievement(url);
        return true;
    }
    if (type == STORY) {
        Params copy = params;
        std::string name;
        if (const auto it = copy.find("type"); it != copy.end()) {
            name = it->second;
            // The type only selects the story and is taken out so that it is not sent as a
            // parameter.
            copy.erase(it);
        }
        const StoryParams story = getStoryParams(name);
        // The object goes in under its type as key, replacing a caller's entry of that name. For
        // an object type "coin", {type: earn, level: 3} becomes {level: 3, coin: its URL}.
        copy[story.objectType] = story.objectUrl;
        if (m_component)
            m_component->postStory(m_namespace, story.actionType, copy);
        return true;
    }
    Platform::log("Unimplemented posting for type %d", type);
    return true;
}

std::string cFacebookStoriesManager::getAchievementUrl(const std::string& id) const
{
    const auto it = m_achievements.find(id);
    return it == m_achievements.end() ? std::string() : it->second;
}

// Searches the names read from the document, not storyTypeOf, so a known type the document did not
// list gives empty fields.
cFacebookStoriesManager::StoryParams cFacebookStoriesManager::getStoryParams(const std::string& typeName) const
{
    const auto it = m_storyNames.find(typeName);
    return it == m_storyNames.end() ? StoryParams() : getStoryParams(it->second);
}

cFacebookStoriesManager::StoryParams cFacebookStoriesManager::getStoryParams(eStoryType type) const
{
    const auto it = m_stories.find(type);
    return it == m_stories.end() ? StoryParams() : it->second;
}

} // namespace Engine
