/*
 * Builds a dialog from its layout and gives each text line a numbered widget, so that callers can
 * reach it by index.
 */
#include "cMessageBox.h"

#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiText.h"

cMessageBox::cMessageBox()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    load(document.get());
    if (const Engine::iXML* texts = childOf(document.get(), "texts")) {
        const size_t count = texts->getChildCount();
        for (size_t i = 0; i < count; ++i) {
            Engine::iXML* child = nullptr;
            if (texts->getChild(i, child) && child)
                addObject(new guiText(kFirstLineId + m_lines++, child));
        }
    }
    recenter();
}

void cMessageBox::setText(const Engine::cWString& text, int line)
{
    // The cast gives null for an object of another type, which is then left alone.
    if (auto* widget = dynamic_cast<guiText*>(getObject(kFirstLineId + line)))
        widget->setText(text);
}

Engine::cWString cMessageBox::getText(int line)
{
    if (auto* widget = dynamic_cast<guiText*>(getObject(kFirstLineId + line)))
        return widget->getText();
    return Engine::cWString();
}
