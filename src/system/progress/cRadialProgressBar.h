#pragma once
// Fills a circular sector of a texture region as one triangle fan. Angle 0
// is straight up; angles grow clockwise on screen.

#include "system/drawing/gfxObject.h"
#include "system/widgets/guiObject.h"

#include "cRect.h"
#include "cVector2.h"

#include <cstdint>
#include <vector>

namespace Engine { class iXML; class cTexture; }

class cRadialProgressBar : public guiObject {
public:
    cRadialProgressBar(int id, const Engine::iXML* element);
    // Drops the bar's use of its texture.
    ~cRadialProgressBar() override;

    void draw() override;
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override;
    void setOffset(const Engine::cVector2& offset) override;
    unsigned int getAnchor() override { return m_anchor; }
    void setAnchor(unsigned int anchor) override { m_anchor = anchor; }
    bool getAnchorRelativeParent() override { return m_anchorRelativeParent; }
    void setAnchorRelativeParent(bool relative) override { m_anchorRelativeParent = relative; }
    void reloadTextures() override {}

    // value 0..1 (reversed when the bar empties rather than fills), limited
    // to [0, 1]; rebuilds the fan.
    void setProgress(float value);

    float getProgress() const { return m_progress; }
    const std::vector<gfxVertex>& getVertices() const { return m_vertices; }
    Engine::cTexture* getTexture() const { return m_texture; }
    unsigned int getCorners() const { return m_corners; }

private:
    void rebuild();

    unsigned int m_anchor = 0;
    bool m_anchorRelativeParent = false;
    float m_progress = 0.0f;
    float m_angleOffset = 0.0f;
    bool m_clockwise = false;
    bool m_increase = false;
    Engine::cVector2 m_position{0, 0};
    uint32_t m_barColor = 0xFF00FF00u;
    // x, y, width, height of the texture region in texels.
    Engine::cRect m_rect;
    unsigned int m_corners = 8;
    float m_diameter = 0.0f;
    float m_height = 0.0f;
    Engine::cTexture* m_texture = nullptr;
    std::vector<gfxVertex> m_vertices;
};
