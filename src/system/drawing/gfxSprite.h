#pragma once
// A textured quad built from one XML element, drawn through the renderer.

#include "gfxObject.h"

#include "cRect.h"

namespace Engine { class iXML; class cTexture; }

class gfxSprite : public gfxObject {
public:
    // With a tag, loads the first child of that tag (or the element itself
    // when it has none); with a null tag the element; a null element loads nothing.
    explicit gfxSprite(const Engine::iXML* element = nullptr, const char* tag = nullptr);
    // Copies every field and adds one use to the texture.
    gfxSprite(const gfxSprite& other);
    gfxSprite& operator=(const gfxSprite&) = delete;
    // Releases the sprite's use of its texture.
    ~gfxSprite() override;

    Engine::cVector2 getPosition() const override { return m_position; }
    void setPosition(const Engine::cVector2& position) override { m_position = position; }
    bool getFilter() const override { return m_quad.filter; }
    void setFilter(bool filter) override { m_quad.filter = filter; }
    uint32_t getColor() const override { return m_quad.v[0].color; }
    void setColor(uint32_t color) override;
    void setAlpha(float alpha) override;
    void setFlip(bool vertical, bool horizontal) override;
    void reloadTexture() override;

    virtual gfxSprite* clone() const;
    virtual void draw();
    virtual void draw(float x, float y);
    // Angle in radians; a scale y of 0 means scale x.
    virtual void draw(float x, float y, float angle, float scaleX, float scaleY);
    virtual void setHotspot(const Engine::cPoint& hotspot) { m_hotspot = hotspot; }
    virtual Engine::cPoint getHotspot() const { return m_hotspot; }
    // x, y, width, height of the texture region in texels.
    virtual void setRect(const Engine::cRect& rect);
    virtual void getRect(Engine::cRect& rect) const;
    virtual void getBounds(const Engine::cPoint& point, Engine::cRect& rect) const;
    virtual bool hitTest(const Engine::cPoint& point, float scaleX = 1.0f, float scaleY = 0.0f) const;
    virtual bool hitTestAt(const Engine::cPoint& point, const Engine::cPoint& offset) const;
    virtual void setBlendFunc(int source, int destination);
    // The sprite takes its own use of the new texture and drops its use of the
    // previous one (the caller keeps its own uses); coordinates become the
    // whole texture, the rect is kept.
    virtual void setTexture(Engine::cTexture* texture);
    virtual void load(const Engine::iXML* element);

    void setSpriteSize(float width, float height);
    bool hasTexture() const;
    // Drops the sprite's use of its texture (deleting it at the last use).
    void releaseTexture();

    Engine::cTexture* getTexture() const { return m_texture; }
    const gfxQuad& getQuad() const { return m_quad; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    // Drawn size: integer part of scale * integer rect size.
    int getDrawWidth() const;
    int getDrawHeight() const;

protected:
    Engine::cTexture* m_texture = nullptr;
    gfxQuad m_quad;
    Engine::cRect m_rect;
    Engine::cVector2 m_position{0, 0};
    Engine::cPoint m_hotspot{0, 0};
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;

    // Binds the texture and gives it clamped wrapping and nearest filters.
    void prepareTexture();
};
