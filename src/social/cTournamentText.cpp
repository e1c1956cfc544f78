/*
 * Fills the placeholders of a text in a single pass over the original, and fetches the translated
 * template that the share buttons fill this way.
 */
#include "cTournamentText.h"

#include "iStringManager.h"
#include "system/XmlChild.h"

Engine::cWString fillText(const Engine::cWString& text, const std::vector<std::pair<char, Engine::cWString>>& values)
{
    // Marks the values already placed. With one value 's' of "Ann", the text "%s and %s" becomes
    // "Ann and %s".
    std::vector<bool> used(values.size(), false);
    Engine::cWString out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size()) {
            const wchar_t letter = text[i + 1];
            size_t which = values.size();
            // The size of the list stands for "no match"; the search stops at the first unused
            // value of this letter.
            for (size_t v = 0; v < values.size() && which == values.size(); ++v)
                if (!used[v] && static_cast<wchar_t>(values[v].first) == letter)
                    which = v;
            if (which != values.size()) {
                used[which] = true;
                out += values[which].second;
                // Skips the letter; the loop's own step skips the percent sign.
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

Engine::cWString shareBody(const Engine::iXML* element)
{
    const Engine::iXML* message = childOf(element, "message");
    if (!message)
        return Engine::cWString();
    Engine::cWString body = message->getAttribute("body");
    // Without a string manager the body is used untranslated.
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        body = strings->translate(body);
    return body;
}
