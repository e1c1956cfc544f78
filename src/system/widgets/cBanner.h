#pragma once
// An image with a caption text and up to two particle effects that follow
// it and fade with it. Built hidden: its owner shows it.

#include "guiImage.h"

#include "cVector2.h"

#include <memory>

class cEmitter;
class gfxFont;

class cBanner : public guiImage {
public:
    // The image from the parent's child of that tag, then "caption",
    // "particle" and "particle2" of that child.
    cBanner(int id, const Engine::iXML* parent, const char* tag);
    ~cBanner() override;

    void draw() override;
    // Restarts both effects.
    void reset() override;

    gfxFont* getCaption() const { return m_caption.get(); }
    cEmitter* getParticle() const { return m_particle.get(); }
    cEmitter* getParticle2() const { return m_particle2.get(); }
    const Engine::cVector2& getDelta() const { return m_delta; }
    const Engine::cVector2& getDelta2() const { return m_delta2; }

    // The effect of that name through the particle manager, its seasonal
    // variant "feast<d>_<name>" first while the current world is holiday
    // world d; null without a manager or when neither exists.
    static cEmitter* createSeasonalEmitter(const Engine::cString& name);

private:
    void drawEmitter(cEmitter* emitter, const Engine::cVector2& delta);

    std::unique_ptr<gfxFont> m_caption;
    std::unique_ptr<cEmitter> m_particle;
    std::unique_ptr<cEmitter> m_particle2;
    Engine::cVector2 m_delta{0, 0};
    Engine::cVector2 m_delta2{0, 0};
};
