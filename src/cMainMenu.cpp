#include "cMainMenu.h"

#include "Conversions.h"
#include "Platform.h"
#include "cApp.h"
#include "cGameState.h"
#include "iSettings.h"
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

void cMainMenu::draw()
{
    if (m_background)
        m_background->draw();
    if (m_logo)
        m_logo->draw();
    if (m_logoText)
        m_logoText->draw();
}
