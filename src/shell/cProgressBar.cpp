/*
 * Draws a loading screen from an XML layout that is read when the bar is shown and freed when it
 * is hidden. setVisible drives load and unload, setProgress crops the progress sprite from the
 * full rectangle saved by load, and draw paints whatever parts exist. The sprites stay null when
 * the layout cannot be read, so the methods test them before use.
 */
#include "cProgressBar.h"

#include "Random.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <cmath>

cProgressBar::cProgressBar() = default;

cProgressBar::~cProgressBar() = default;

bool cProgressBar::setVisible(bool visible)
{
    if (visible) {
        // Showing a bar that is already loaded keeps its hint and progress, so loaders can show it
        // in turn without a rebuild.
        if (!m_loaded)
            load();
    } else {
        unload();
    }
    m_visible = visible;
    // Set on hiding too: the next draw then wipes the old picture, even though it paints nothing
    // else.
    m_clearPending = true;
    return true;
}

void cProgressBar::load()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    m_widgets = std::make_unique<guiManager>();
    m_hints.clear();
    // No fraction from 0 to 1 gives -1 percent, so the first setProgress after a load is applied.
    m_lastPercent = -1;
    if (document) {
        if (const Engine::iXML* background = childOf(document.get(), "background")) {
            const size_t count = background->getChildCount();
            for (size_t i = 0; i < count; ++i) {
                Engine::iXML* child = nullptr;
                if (background->getChild(i, child) && child)
                    m_widgets->addObject(new guiImage(0, child));
            }
        }
        if (const Engine::iXML* tip = childOf(document.get(), "tip")) {
            // The hint line is made with 1 and the images with 0; showRandomTip and currentHint
            // ask the manager for 1.
            m_widgets->addObject(new guiText(1, tip));
            const size_t count = tip->getChildCount();
            for (size_t i = 0; i < count; ++i) {
                Engine::iXML* child = nullptr;
                if (tip->getChild(i, child) && child && !child->getAttribute("text").empty())
                    m_hints.push_back(child->getAttribute("text"));
            }
        }
        m_logoText = std::make_unique<gfxSprite>(document.get(), "logo_text");
        m_progress = std::make_unique<gfxSprite>(document.get(), "progress");
        m_frame = std::make_unique<gfxSprite>(document.get(), "frame");
        // Kept uncut, so that each setProgress cuts from the full size and successive cuts do not
        // add up.
        m_progress->getRect(m_fullRect);
    }
    // Set even without a document, so the file is not tried again until the bar has been hidden.
    m_loaded = true;
}

void cProgressBar::unload()
{
    m_widgets.reset();
    m_hints.clear();
    m_progress.reset();
    m_frame.reset();
    m_logoText.reset();
    m_loaded = false;
}

void cProgressBar::setProgress(float fraction)
{
    if (!m_visible)
        return;
    // Rounds up: 0.425 gives 43, and a following 0.428 gives 43 again and is skipped. From 100 on
    // the cut is always made, because 0.995 already counts as 100 and 1.0 must still widen the
    // sprite.
    const int percent = static_cast<int>(std::ceil(fraction * 100.0f));
    if (percent == m_lastPercent && percent < 100)
        return;
    m_lastPercent = percent;
    if (!m_progress)
        return;
    Engine::cRect cut = m_fullRect;
    // Only the right edge moves: a full right edge of 400 at fraction 0.25 becomes 100.
    cut.right = m_fullRect.right * fraction;
    m_progress->setRect(cut);
}

void cProgressBar::showRandomTip()
{
    if (m_hints.empty())
        return;
    const int index = Engine::randomInt(0, static_cast<int>(m_hints.size()));
    if (!m_visible || !m_widgets)
        return;
    if (auto* text = dynamic_cast<guiText*>(m_widgets->getObject(1)))
        text->setText(m_hints[static_cast<size_t>(index)]);
}

Engine::cWString cProgressBar::currentHint() const
{
    if (m_widgets)
        if (auto* text = dynamic_cast<guiText*>(m_widgets->getObject(1)))
            return text->getText();
    return Engine::cWString();
}

void cProgressBar::reloadTextures()
{
    if (m_widgets)
        m_widgets->reloadTextures();
    for (gfxSprite* sprite : {m_progress.get(), m_frame.get(), m_logoText.get()})
        if (sprite)
            sprite->reloadTexture();
}

void cProgressBar::draw()
{
    if (m_clearPending) {
        m_clearPending = false;
        gfxRenderer::getInstance()->clear(0, 0, 0, 1);
    }
    if (!m_visible || !m_loaded)
        return;
    if (m_widgets)
        m_widgets->draw();
    for (gfxSprite* sprite : {m_progress.get(), m_frame.get(), m_logoText.get()})
        if (sprite)
            sprite->draw();
}
