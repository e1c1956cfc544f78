#pragma once
// A widget showing one sprite.

#include "guiObject.h"

#include <memory>

namespace Engine { class iXML; }

class gfxSprite;

class guiImage : public guiObject {
public:
    // The parent's child of that tag; without one the image has no sprite.
    guiImage(int id, const Engine::iXML* parent, const char* tag);
    guiImage(int id, const Engine::iXML* element);
    ~guiImage() override;

    void draw() override;
    void setColor(uint32_t color) override;
    // Without a sprite: (0, 0), anchor 0, not relative; setters do nothing.
    Engine::cVector2 getPosition() override;
    void setPosition(const Engine::cVector2& position) override;
    unsigned int getAnchor() override;
    void setAnchor(unsigned int anchor) override;
    bool getAnchorRelativeParent() override;
    void setAnchorRelativeParent(bool relative) override;
    void reloadTextures() override;

    // Takes ownership; the previous sprite is deleted.
    virtual void setSprite(gfxSprite* sprite);

    gfxSprite* getSprite() const { return m_sprite.get(); }

protected:
    std::unique_ptr<gfxSprite> m_sprite;
};
