#pragma once
// Stencil states that confine drawing to the opaque part of a mask sprite:
// clear, beginMask, draw the mask, endMask, beginMasked, draw, endMasked.

class cStencilMask {
public:
    void clear();
    void beginMask();
    void endMask();
    void beginMasked();
    void endMasked();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled = true;
};
