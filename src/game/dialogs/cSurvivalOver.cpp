#include "cSurvivalOver.h"

#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "Conversions.h"
#include "iXML.h"

#include <algorithm>

namespace {

int32_t attributeOf(const Engine::iXML* element, const char* name)
{
    int value = 0;
    if (element)
        value << element->getAttribute(name);
    return std::max(value, 0);
}

} // namespace

cSurvivalOver::cSurvivalOver()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    load(root);
    if (const Engine::iXML* resume = childOf(root, "continue")) {
        m_price = attributeOf(resume, "price");
        m_lives = attributeOf(resume, "lives");
        m_strikes = attributeOf(resume, "strikes");
    }
    if (childOf(root, "btncontinue"))
        addObject(new guiButtonEx(kContinue, root, "btncontinue"));
    if (childOf(root, "score"))
        addObject(new guiText(kScore, root, "score"));
    if (childOf(root, "stars"))
        addObject(new guiText(kStars, root, "stars"));
}

cSurvivalOver::~cSurvivalOver() = default;

bool cSurvivalOver::processInput(float frameTime)
{
    if (!cDialog::processInput(frameTime))
        return false;
    if (m_result == kContinue && m_resumeCallback)
        m_resumeCallback(m_resumeData);
    return true;
}

void cSurvivalOver::setResult(int32_t score, int32_t stars)
{
    m_score = score;
    m_stars = stars;
    if (!m_widgets)
        return;
    if (auto* text = dynamic_cast<guiText*>(m_widgets->getObject(kScore)))
        text->setText(Engine::cWString(score));
    if (auto* text = dynamic_cast<guiText*>(m_widgets->getObject(kStars)))
        text->setText(Engine::cWString(stars));
}
