#pragma once
// A line or block of text drawn through a bitmap font.

#include "guiObject.h"

#include "cString.h"
#include "cVector2.h"

#include <memory>

namespace Engine { class iXML; }

class gfxFont;

class guiText : public guiObject {
public:
    // Loads the parent's child of that tag; without one logs and has no font.
    guiText(int id, const Engine::iXML* parent, const char* tag);
    // Loads the element itself.
    guiText(int id, const Engine::iXML* element);
    ~guiText() override;

    void load(const Engine::iXML* element);

    void draw() override;
    void setColor(uint32_t color) override;
    Engine::cVector2 getPosition() override;
    void setPosition(const Engine::cVector2& position) override;
    unsigned int getAnchor() override;
    void setAnchor(unsigned int anchor) override;
    bool getAnchorRelativeParent() override;
    void setAnchorRelativeParent(bool relative) override;
    void reloadTextures() override;

    virtual void drawAt(const Engine::cVector2& point);
    // Shows string_before + text + string_after, each localised by the font.
    virtual void setText(const Engine::cWString& text);
    virtual Engine::cWString getText();
    virtual void setStringBefore(const Engine::cWString& text) { m_stringBefore = text; }
    virtual void setStringAfter(const Engine::cWString& text) { m_stringAfter = text; }

    void setSize(const Engine::cVector2& size);
    Engine::cVector2 getSize() const;

    gfxFont* getFont() const { return m_font.get(); }
    const Engine::cWString& getStringBefore() const { return m_stringBefore; }
    const Engine::cWString& getStringAfter() const { return m_stringAfter; }

protected:
    std::unique_ptr<gfxFont> m_font;
    Engine::cWString m_stringBefore;
    Engine::cWString m_stringAfter;
};
