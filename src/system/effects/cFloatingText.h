#pragma once
// Texts rising over the screen while they fade, such as the money earned
// over a destroyed unit.

#include "cString.h"
#include "cVector2.h"

#include <list>
#include <memory>

namespace Engine { class iXML; }

class gfxFont;

class cFloatingText {
public:
    struct sItem {
        float alpha = 1.0f;
        Engine::cWString text;
        Engine::cVector2 position;
    };

    // "speed", "speed_alpha", "string_before", "string_after" and the font
    // of the child "font".
    explicit cFloatingText(const Engine::iXML* element);
    virtual ~cFloatingText();

    cFloatingText(const cFloatingText&) = delete;
    cFloatingText& operator=(const cFloatingText&) = delete;

    // string_before, the number in decimal, string_after.
    void addNumber(int value, const Engine::cVector2& position);
    // string_before, the text (one character per byte), string_after.
    void addText(const char* text, const Engine::cVector2& position);
    // Fades every item, drops the faded ones and lifts the others.
    void update(float frameTime);
    void draw();

    const std::list<sItem>& getItems() const { return m_items; }
    gfxFont* getFont() const { return m_font.get(); }

private:
    void add(const Engine::cWString& text, const Engine::cVector2& position);

    float m_speed = 1.0f;
    float m_speedAlpha = 1.0f;
    std::unique_ptr<gfxFont> m_font;
    Engine::cWString m_stringBefore;
    Engine::cWString m_stringAfter;
    std::list<sItem> m_items;
};
