/*
 * Loads and draws the main menu's pictures and sorts the device into a performance class. The
 * constructor takes the class from the settings; without one, draw times a few early frames
 * through measurePerformance and stores the result. loadStep builds the sprites from one XML
 * document once the resource loader is done, and needs the game state to exist. g_performanceClass
 * is shared: precache here and in the level screen choose by it whether the loading bar shows.
 */
#include "cMainMenu.h"

#include "Conversions.h"
#include "Platform.h"
#include "cApp.h"
#include "cGameState.h"
#include "iSettings.h"
#include "logic/cSettings.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/gfxSprite.h"
#include "system/guiImage.h"

int g_performanceClass = 1;

namespace {

const char* performanceName(int value)
{
    switch (value) {
    case 0: return "PERFOMANCE_LOW";
    case 1: return "PERFOMANCE_NORMAL";
    case 2: return "PERFOMANCE_MAX";
    default: return "PERFOMANCE_UNKNOWN!";
    }
}

} // namespace

cMainMenu::cMainMenu()
{
    int performance = -1;
    if (Engine::iSettings* settings = Engine::iSettings::m_this)
        if (!settings->getInt(Engine::cString("device"), Engine::cString("performance"), performance))
            performance = -1;
    // A stored class replaces the measurement: a counter of -1 makes measurePerformance return at
    // once.
    if (performance >= 0) {
        g_performanceClass = performance;
        m_frameCounter = -1;
        Platform::log("%s", performanceName(performance));
    }
}

cMainMenu::~cMainMenu() = default;

void cMainMenu::precache()
{
    setShowProgress(!(Platform::getOSVersion() > 3.2f && g_performanceClass > 0));
    const char* files[] = {kFileName, "mainmenu/awards.xml", "mainmenu/credits.xml"};
    precacheFiles(files, 3);
}

void cMainMenu::release()
{
    cResourceLoader::release();
    m_background.reset();
    m_logo.reset();
    m_logoText.reset();
}

int cMainMenu::loadStep()
{
    const int result = cResourceLoader::loadStep();
    if (!cApp::m_gameState)
        return 0;
    if (result == 0)
        return result;
    if (cGameState::isProfileEmpty())
        cApp::m_gameState->resetProfile();
    // Without the document the three pictures stay null, and draw skips each of them.
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document) {
        if (const Engine::iXML* music = childOf(document.get(), "music")) {
            const Engine::cString path(music->getAttribute("path"));
            cApp::m_menuMusic = path;
            cApp::playMusic(path.c_str());
        }
        m_logo = std::make_unique<gfxSprite>(document.get(), "logo");
        m_logoText = std::make_unique<gfxSprite>(document.get(), "logo_text");
        m_background = std::make_unique<guiImage>(0, document.get(), "background");
    }
    cGameState::addInt("session_count", 1);
    return result;
}

int cMainMenu::update(float)
{
    return 0;
}

void cMainMenu::measurePerformance()
{
    if (m_frameCounter < 0)
        return;
    // The microsecond value wraps in 32 bits after about 71 minutes; the unsigned subtraction
    // below still gives the right short interval.
    const uint32_t now = Platform::getClockMilliseconds() * 1000u;
    if (m_frameCounter == 15) {
        m_measureStart = now;
    } else if (m_frameCounter > 18) {
        m_measureEnd = now;
        const float seconds = static_cast<float>(m_measureEnd - m_measureStart) / 1000000.0f;
        // Counter 15 starts the clock and 19 stops it, so four frames are timed: 0.1 s gives 40
        // frames per second, class 2. A zero interval counts as 1000.
        const float fps = seconds > 0 ? static_cast<float>(m_frameCounter - 15) / seconds : 1000.0f;
        Platform::log("Perfomance:%.2f", static_cast<double>(fps));
        const int performance = fps < 20 ? 0 : fps < 25 ? 1 : 2;
        Platform::log("%s", performanceName(performance));
        g_performanceClass = performance;
        if (Engine::iSettings* settings = Engine::iSettings::m_this) {
            settings->setInt(Engine::cString("device"), Engine::cString("performance"), performance);
            if (auto* file = dynamic_cast<Engine::cSettings*>(settings))
                file->save();
        }
        // The increment below makes this -9, still negative, so the measurement does not run
        // again.
        m_frameCounter = -10;
    }
    ++m_frameCounter;
}

void cMainMenu::draw()
{
    measurePerformance();
    if (m_background)
        m_background->draw();
    if (m_logo)
        m_logo->draw();
    if (m_logoText)
        m_logoText->draw();
}
