/*
 * Loads a picture and its frame from one layout element and draws them as a pair. The element's
 * position is added to each part's own, so one attribute moves both. setPictureUrl() chooses
 * between a download and the placeholder and remembers the last URL it acted on.
 */
#include "cPlayerAvatar.h"

#include "Conversions.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/drawing/gfxWebSprite.h"

#include <algorithm>
#include <cctype>

namespace {

bool endsWithGif(const std::string& url)
{
    if (url.size() < 4)
        return false;
    std::string tail = url.substr(url.size() - 4);
    // Through unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".gif";
}

} // namespace

cPlayerAvatar::cPlayerAvatar(const Engine::iXML* parent, const char* child)
{
    const Engine::iXML* element = childOf(parent, child);
    if (!element)
        return;
    unsigned int anchor = 0;
    anchor << element->getAttribute("anchor");
    m_position << element->getAttribute("position");
    if (childOf(element, "avatar_person")) {
        m_picture = std::make_unique<gfxWebSprite>(element, "avatar_person");
        const Engine::cVector2 own = m_picture->getPosition();
        m_picture->setPosition(Engine::cVector2(own.x + m_position.x, own.y + m_position.y));
        m_picture->setAnchor(anchor);
    }
    if (childOf(element, "avatar_frame")) {
        m_frame = std::make_unique<gfxSprite>(element, "avatar_frame");
        const Engine::cVector2 own = m_frame->getPosition();
        m_frame->setPosition(Engine::cVector2(own.x + m_position.x, own.y + m_position.y));
        m_frame->setAnchor(anchor);
    }
}

cPlayerAvatar::~cPlayerAvatar()
{
    m_frame.reset();
    m_picture.reset();
}

void cPlayerAvatar::draw()
{
    // The two are drawn together or not at all; a layout with only one of them shows nothing.
    if (!m_picture || !m_frame)
        return;
    m_picture->draw();
    m_frame->draw();
}

void cPlayerAvatar::setPictureUrl(const std::string& url)
{
    if (!m_picture || url == m_pictureUrl)
        return;
    if (endsWithGif(url))
        m_picture->showPlaceholder();
    else
        m_picture->setUrl(Engine::cString(url));
    // Kept for GIF URLs as well, so repeating one returns early.
    m_pictureUrl = url;
}
