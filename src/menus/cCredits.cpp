/*
 * Builds the credits page once and sends both ways of closing it through show(false), which keeps
 * the banner in step with the page.
 */
#include "cCredits.h"

#include "shell/AppGlue.h"
#include "shell/cApp.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiText.h"

cCredits::cCredits()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    load(document.get());
    if (childOf(document.get(), "version")) {
        auto* version = new guiText(kVersionId, document.get(), "version");
        std::string text;
        getAppVersion(text, 0);
        version->setText(Engine::cWString(Engine::cString(text.c_str())));
        addObject(version);
        // Needed again because the version text joins after load() has already run.
        recenter();
    }
}

bool cCredits::processInput(float frameTime)
{
    // The dialog handles its input even when a back request is pending.
    const bool clicked = cDialog::processInput(frameTime);
    if (!clicked && !cApp::m_backRequest)
        return false;
    show(false);
    cApp::m_backRequest = false;
    return true;
}

void cCredits::show(bool visible)
{
    cDialog::show(visible);
    if (visible)
        cApp::hideBanner();
    else
        cApp::showBanner();
}
