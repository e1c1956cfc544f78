#pragma once
// The rank stars of the shop's information panel: the frames [first, last)
// of a perk's rank icon in a row, centred, right to left or left to right.

#include "system/widgets/guiObject.h"

#include "cVector2.h"

#include <utility>
#include <vector>

class gfxAnimation2;
namespace Engine { class iXML; }

class cTowerStars : public guiObject {
public:
    enum eAlign : unsigned { ALIGN_CENTRE = 0, ALIGN_RIGHT = 2 };

    // "position", "delta" and "align" of the parent's child of that tag.
    cTowerStars(int id, const Engine::iXML* parent, const char* tag);

    void draw() override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override { (void)position; }
    void reloadTextures() override {}

    void setRange(int first, int last)
    {
        m_first = first;
        m_last = last;
    }
    // Not owned (the perk catalogue's).
    void setIcon(gfxAnimation2* icon) { m_icon = icon; }
    // Each rank drawn with the point it is drawn at, in drawing order.
    std::vector<std::pair<int, Engine::cVector2>> layout() const;

    int getFirst() const { return m_first; }
    int getLast() const { return m_last; }
    gfxAnimation2* getIcon() const { return m_icon; }

    int m_first = 0;
    int m_last = 0;
    unsigned m_align = ALIGN_CENTRE;
    float m_delta = 0.0f;

private:
    gfxAnimation2* m_icon = nullptr;
    Engine::cVector2 m_position{0, 0};
};
