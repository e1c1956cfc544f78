#pragma once
// A player's picture downloaded from a URL, with a frame drawn over it, both
// placed relative to one avatar position. The base of the tournament's
// opponent and tracking views.

#include "cString.h"
#include "cVector2.h"

#include <memory>
#include <string>

class gfxSprite;
class gfxWebSprite;
namespace Engine {
class iXML;
}

class cPlayerAvatar {
public:
    // From the parent's child of that name ("avatar_person", "avatar_frame"
    // inside); without it the avatar stays empty and draws nothing.
    cPlayerAvatar(const Engine::iXML* parent, const char* child);
    virtual ~cPlayerAvatar();
    cPlayerAvatar(const cPlayerAvatar&) = delete;
    cPlayerAvatar& operator=(const cPlayerAvatar&) = delete;

    virtual void draw();
    virtual void update(float frameTime) { (void)frameTime; }
    virtual void setPerson(const void* person) { (void)person; }

    // A ".gif" picture (any case, at the end) only shows the placeholder:
    // GIF images are not loaded. The same URL twice does nothing.
    void setPictureUrl(const std::string& url);

    const std::string& pictureUrl() const { return m_pictureUrl; }
    gfxWebSprite* picture() const { return m_picture.get(); }
    gfxSprite* frame() const { return m_frame.get(); }
    const Engine::cVector2& position() const { return m_position; }

protected:
    std::unique_ptr<gfxWebSprite> m_picture;
    std::unique_ptr<gfxSprite> m_frame;
    Engine::cVector2 m_position;
    std::string m_name;
    std::string m_pictureUrl;
};
