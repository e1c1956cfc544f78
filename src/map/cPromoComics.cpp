/*
 * Plays a strip of picture frames read from an XML document, each with a time limit and an
 * optional music track. show() calls build() on opening to turn the document into matching lists
 * of frames and tracks plus a separate set of buttons, and drops these on closing while the
 * document itself is kept for the next opening. processInput() then drives the music start, the
 * buttons and the frame timer, with m_index naming the current frame. The frame list holds bare
 * pointers into m_document and must not outlive it.
 */
#include "cPromoComics.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cXML.h"
#include "iFileManager.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/particles/cExplodingManager.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"

#include <algorithm>

namespace {

std::unique_ptr<Engine::iXML> openDocument(const char* name)
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || !files->exists(Engine::cString(name)))
        return nullptr;
    auto document = std::make_unique<Engine::cXML>(Engine::cString(name));
    if (!document->isLoaded())
        return nullptr;
    return document;
}

} // namespace

cPromoComics::cPromoComics() : m_document(openDocument(kFileName)) {}

// Defined here, where guiImage, guiManager and iXML are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
cPromoComics::~cPromoComics() = default;

void cPromoComics::build()
{
    m_buttons = std::make_unique<guiManager>();
    load(m_document.get());
    m_elapsed = 0.0f;
    m_frames.clear();
    m_music.clear();
    m_frameCount = 0;
    const Engine::iXML* frames = childOf(m_document.get(), "frames");
    if (frames) {
        int count = 0;
        count << frames->getAttribute("frame_count");
        m_frameDuration = 0.0f;
        m_frameDuration << frames->getAttribute("frame_duration");
        // Only the frames the file has: a larger count would show frames
        // without an element.
        count = std::max(0, std::min(count, static_cast<int>(frames->getChildCount())));
        // m_frames and m_music grow together, so one index serves both; a frame without music
        // still adds an empty entry. A failed lookup ends the list there, and m_frameCount is
        // taken from what was really stored.
        for (int i = 0; i < count; ++i) {
            Engine::iXML* frame = nullptr;
            if (!frames->getChild(static_cast<size_t>(i), frame) || !frame)
                break;
            m_frames.push_back(frame);
            Engine::cString music;
            music << frame->getAttribute("music_path");
            m_music.push_back(music);
        }
        m_frameCount = static_cast<int>(m_frames.size());
    }
    const Engine::iXML* root = m_document.get();
    if (const Engine::iXML* open = childOf(root, "btnopenpage")) {
        m_openPageTime = 0.0f;
        m_openPageTime << open->getAttribute("timeout");
        Engine::cString key;
        key << open->getAttribute("link_id");
        cGameState::getConfigString(m_link, key.c_str());
        m_buttons->addObject(new guiButtonEx(BTN_OPEN_PAGE, root, "btnopenpage"));
    }
    if (childOf(root, "btnclosecomics"))
        m_buttons->addObject(new guiButtonEx(BTN_CLOSE, root, "btnclosecomics"));
    if (childOf(root, "btnnextframe"))
        m_buttons->addObject(new guiButtonEx(BTN_NEXT, root, "btnnextframe"));
    m_musicStarted = false;
    m_index = 0;
    m_lastFrame = false;
    showPicture();
    m_buttons->setVisible(BTN_NEXT, true);
    m_buttons->setVisible(BTN_OPEN_PAGE, false);
}

void cPromoComics::showPicture()
{
    m_picture.reset();
    if (m_index >= 0 && m_index < m_frameCount)
        m_picture = std::make_unique<guiImage>(0, m_frames[static_cast<size_t>(m_index)]);
}

void cPromoComics::show(bool visible)
{
    if (visible) {
        if (!m_document)
            m_document = openDocument(kFileName);
        // A document that failed to load in the constructor gets one more try at each opening; if
        // it is still absent the overlay stays closed.
        if (!m_document)
            return;
        // Runs before cDialog::show, so a document without frames can be dropped again without the
        // overlay ever being marked as shown.
        build();
        if (m_frameCount == 0) {
            // Nothing to play.
            Platform::log("(WW) cPromoComics: no frames in %s", kFileName);
            m_buttons.reset();
            m_widgets.reset();
            return;
        }
        cDialog::show(true);
        cApp::setSoundPaused(true);
        return;
    }
    // Read before cDialog::show(false) changes it. Only an overlay that was really open gives the
    // sound back and restarts the menu music; hiding a closed one leaves the sound alone.
    const bool wasShown = m_shown;
    cDialog::show(false);
    m_widgets.reset();
    m_loaded = false;
    m_buttons.reset();
    m_frames.clear();
    m_music.clear();
    m_picture.reset();
    m_frameCount = 0;
    if (wasShown) {
        cApp::setSoundPaused(false);
        cApp::playMusic(cApp::m_menuMusic.c_str());
    }
}

void cPromoComics::nextFrame()
{
    if (m_index + 1 >= m_frameCount)
        return;
    m_elapsed = 0.0f;
    m_musicStarted = false;
    // Tests for the step onto the last frame before m_index moves. With 3 frames, the call made at
    // index 1 finds 1 + 2 == 3, swaps the next button for the page button, and then goes to index
    // 2.
    if (m_index + 2 == m_frameCount) {
        m_lastFrame = true;
        if (m_buttons) {
            m_buttons->setVisible(BTN_NEXT, false);
            m_buttons->setVisible(BTN_OPEN_PAGE, true);
        }
    }
    ++m_index;
    showPicture();
}

bool cPromoComics::processInput(float dt)
{
    if (!m_shown || !m_buttons)
        return false;
    if (cApp::m_particles)
        cApp::m_particles->update(dt);
    cDialog::processInput(dt);
    const int id = m_buttons->processInput(dt);
    // Music starts on the first input pass after a frame change, not in nextFrame(). An empty path
    // makes no sound call at all, so whatever was playing is left as it was.
    if (!m_musicStarted) {
        const size_t index = static_cast<size_t>(m_index);
        if (index < m_music.size() && !m_music[index].empty()) {
            cApp::setSoundPaused(false);
            cApp::playMusic(m_music[index].c_str());
        }
        m_musicStarted = true;
    }
    // show(false) destroys m_buttons and the frame lists, so the method must return at once after
    // it.
    if (id == BTN_CLOSE) {
        show(false);
        return false;
    }
    if (id == BTN_NEXT)
        nextFrame();
    if (id == BTN_OPEN_PAGE) {
        if (!m_link.empty()) {
            Platform::log("(II) cPromoComics: open %s", m_link.c_str());
            Platform::openURL(Engine::cString(m_link.c_str()));
        }
        show(false);
        return false;
    }
    // The last frame has no time limit: it stays until a button closes the overlay.
    if (m_lastFrame)
        return false;
    m_elapsed += dt;
    if (m_elapsed > m_frameDuration)
        nextFrame();
    return false;
}

void cPromoComics::draw()
{
    cDialog::draw();
    if (!m_shown)
        return;
    if (m_picture)
        m_picture->draw();
    if (m_buttons)
        m_buttons->draw();
}
