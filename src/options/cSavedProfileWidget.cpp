/*
 * Builds one list entry for a stored save from the "profile" element of the dialog's XML, and
 * turns a press on its load button into a profile request for the id copied from that save.
 */
#include "cSavedProfileWidget.h"

#include "Platform.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

cSavedProfileWidget::cSavedProfileWidget(int id, const tgn::sSaveInfo& info)
    : guiUnion(id), m_title(info.human_name), m_updated(info.updated), m_created(info.created),
      m_profileId(info.profile_id), m_score(info.score)
{
    const cXmlHolder document{Engine::cString(cProfileDialog::kFileName)};
    const Engine::iXML* profile = document ? childOf(document.get(), "profile") : nullptr;
    // A missing document and a missing element end alike: the entry keeps its copied fields but
    // gets no children.
    if (!profile) {
        Platform::log("Assert Message('%s') at %s:%d", "can't load profile item", __FILE__, __LINE__);
        return;
    }
    load(profile);
    if (childOf(profile, "btn_load"))
        addChild(new guiButtonEx(kLoadButtonId, profile, "btn_load"), Engine::cString("load"));
    // A layout without this child, or with one of another type, yields null and the text is
    // skipped.
    if (auto* title = dynamic_cast<guiText*>(getChild("title")))
        title->setText(m_title);
    if (auto* description = dynamic_cast<guiText*>(getChild("description")))
        description->setText(Engine::cWString(static_cast<int>(m_score)));
}

int cSavedProfileWidget::update(float frameTime)
{
    if (guiUnion::update(frameTime) != kLoadButtonId)
        return 0;
    cProfileDialog::requestProfile(m_profileId);
    return kLoadButtonId;
}
