#pragma once
// A line (or box) of text drawn with a bitmap font: one textured quad per
// glyph through the sprite renderer. Glyph files ("tnof") are read once and
// shared by every font naming them.
#include "gfxObject.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <map>
#include <unordered_map>

namespace Engine {
class cTexture;
class iXML;
} // namespace Engine

class gfxFont : public gfxObject {
public:
    struct sSymbol {
        float uA = 0, vA = 0, uB = 0, vB = 0;
        float advance = 0;
    };
    struct sRange {
        uint16_t first = 0;
        uint16_t last = 0;
        uint16_t third = 0;
    };
    using SymbolTable = std::unordered_map<wchar_t, sSymbol>;
    struct sSymbolData {
        SymbolTable* symbols = nullptr;
        float lineHeight = 0;
        int count = 0;
    };

    explicit gfxFont(const Engine::iXML* element);
    gfxFont(const Engine::iXML* parent, const char* tag);
    gfxFont(const gfxFont&) = delete;
    gfxFont& operator=(const gfxFont&) = delete;
    ~gfxFont() override;

    Engine::cVector2 getPosition() const override;
    void setPosition(const Engine::cVector2& position) override;
    bool getFilter() const override;
    void setFilter(bool filter) override;
    uint32_t getColor() const override;
    void setColor(uint32_t color) override;
    float getAlpha() const override;
    void setAlpha(float alpha) override;
    void reloadTexture() override;

    virtual void setMultiline(bool multiline);
    virtual void setSize(const Engine::cVector2& size);
    virtual Engine::cVector2 getSize() const;
    virtual void setAngle(float radians);
    virtual float getAngle() const;
    virtual bool getAutoScale() const;
    virtual void setAutoScale(bool autoScale);

    void load(const Engine::iXML* element);
    void setText(const Engine::cWString& text);
    const Engine::cWString& getText() const { return m_text; }
    void setMultiplier(float multiplier);
    float getMultiplier() const { return m_multiplier; }
    void autoScale();
    float measureWidth(const Engine::cWString& text, int flag = 0) const;
    float measureHeight(const Engine::cWString& text, int flag = 0) const;
    float getTextWidth() const { return m_textWidth; }
    float getTextHeight() const { return m_textHeight; }
    float getLineHeight() const { return m_lineHeight; }
    void setAlign(unsigned align) { m_align = align; }
    void setAlignVertical(unsigned align) { m_alignVertical = align; }
    void setAutoReduce(bool autoReduce) { m_autoReduce = autoReduce; }
    void setLocalized(bool localized) { m_localized = localized; }
    Engine::cWString getLocalizedString(const Engine::cWString& text) const;
    void draw();
    void drawAt(const Engine::cVector2& point);
    void drawText(const Engine::cVector2& point, const Engine::cWString& text);
    bool loadFontFile(const Engine::cString& name);

    // The smallest multiplier fitting lowers the text to.
    static constexpr float kMinMultiplier = 0.1f;

private:
    // With an outline: the text in the outline colour around the point first.
    void drawString(Engine::cVector2 point, const Engine::cWString& text);
    void drawStringOnce(Engine::cVector2 point, const Engine::cWString& text);
    void drawGlyph(const sSymbol& glyph, float x, float y, float c, float s);
    float glyphAdvance(wchar_t ch) const;
    // Width of the word starting at index (up to a blank, line break or end).
    float wordWidth(const Engine::cWString& text, size_t index) const;
    void releaseFontFile();
    void releaseTexture();

    Engine::cTexture* m_texture = nullptr;
    float m_multiplier = 1.0f;
    float m_spaceWidth = 10.0f;
    float m_lineHeight = 0.0f;
    float m_angle = 0.0f;
    float m_interSymbol = 0.0f;
    float m_interLinear = 0.0f;
    bool m_localized = true;
    uint32_t m_color = 0xFFFFFFFFu;
    // "outline": a dark rim that keeps the text readable on any ground.
    bool m_outline = false;
    uint32_t m_outlineColor = 0;
    Engine::cVector2 m_position;
    unsigned m_align = 0;
    unsigned m_alignVertical = 0;
    Engine::cWString m_text;
    bool m_filter = true;
    bool m_autoReduce = false;
    bool m_autoScale = false;
    Engine::cString m_fontFile;
    bool m_multiline = false;
    Engine::cVector2 m_size;
    float m_textWidth = 0.0f;
    float m_textHeight = 0.0f;
    SymbolTable* m_symbols = nullptr;
    bool m_ownsSymbols = false;
};
