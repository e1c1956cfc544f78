#pragma once
// A sprite showing a placeholder until the image of its URL has arrived,
// then that image at the placeholder's drawn size and hotspot.
#include "gfxSprite.h"

#include "cString.h"

#include <memory>

namespace Engine { class cWebTexture; }

class gfxWebSprite : public gfxSprite {
public:
    // The sprite and its placeholder both load from that element.
    gfxWebSprite(const Engine::iXML* parent, const char* tag);
    gfxWebSprite(const gfxWebSprite& other);
    ~gfxWebSprite() override;

    void setAnchor(unsigned int anchor) override;
    gfxSprite* clone() const override { return new gfxWebSprite(*this); }
    using gfxSprite::draw;
    void draw(float x, float y, float angle, float scaleX, float scaleY) override;

    // An empty URL only brings the placeholder back.
    void setUrl(const Engine::cString& url);
    void showPlaceholder() { m_placeholderShown = true; }
    bool isPlaceholderShown() const { return m_placeholderShown; }
    const gfxSprite& getPlaceholder() const { return *m_placeholder; }
    // Connected to the loaded signal of the pending texture.
    virtual void onTextureLoaded(Engine::cWebTexture* texture, void* user);

private:
    void dropPending();

    Engine::cWebTexture* m_pending = nullptr;   // owns one use
    std::unique_ptr<gfxSprite> m_placeholder;
    bool m_placeholderShown = true;
    bool m_listening = false;                   // attached to the current texture's signal
};
