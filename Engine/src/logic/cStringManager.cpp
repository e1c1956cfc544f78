/*
 * Loads a table of translations from XML on construction and answers lookups from it. A text with
 * no entry comes back unchanged or, while recording is on, gets a mark and is remembered in both
 * containers. The destructor turns the remembered set into a file with the same text and
 * translation nodes, so recording must still be on at destruction for it to be written.
 */
#include "cStringManager.h"

#include "Platform.h"
#include "cConstants.h"
#include "cSettings.h"
#include "iConstants.h"
#include "iFileManager.h"
#include "iXML.h"

namespace Engine {

namespace {

const char* const kStringsFile = "sys/strings.xml";
const char* const kDumpFile = "strdubp.xml";
const wchar_t* const kUntranslatedMark = L"!!!!!!!";

} // namespace

cStringManager::cStringManager()
{
    if (iConstants::m_this)
        iConstants::m_this->getBool("game", "DumpStrings", m_dumpEnabled, false);

    if (!iFileManager::m_this || !iFileManager::m_this->exists(kStringsFile))
        return;
    const DocumentPtr document = loadDocument(kStringsFile);
    if (!document)
        return;
    // When two entries share a text, the later one replaces the earlier.
    for (auto entry = document->childrenBegin(); entry != document->childrenEnd(); ++entry) {
        cWString text;
        cWString translation;
        entry->second->getNode("text", text);
        entry->second->getNode("translation", translation);
        m_translations[text] = translation;
    }
}

cStringManager::~cStringManager()
{
    if (!m_dumpEnabled)
        return;
    try {
        if (!replaceUtf16File(kDumpFile, buildDumpText()))
            Platform::log("(EE) Untranslated texts could not be written to '%s'.", kDumpFile);
    } catch (...) {
        // Describing or logging the error can throw as well, and an exception leaving a destructor
        // ends the program.
        try {
            Platform::log("(EE) Untranslated texts could not be written to '%s': %s", kDumpFile,
                          describeException(std::current_exception()).c_str());
        } catch (...) {
        }
    }
}

cWString cStringManager::translate(const cWString& text)
{
    if (text.empty())
        return text;
    const auto found = m_translations.find(text);
    if (found != m_translations.end())
        return found->second;
    if (!m_dumpEnabled)
        return text;
    cWString marked = kUntranslatedMark + text;
    // Storing the marked form makes the next lookup a plain hit: "Play" gives "!!!!!!!Play" both
    // times.
    m_translations.emplace(text, marked);
    m_untranslated.insert(text);
    return marked;
}

cWString cStringManager::buildDumpText() const
{
    cWString dump = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Strings>";
    for (const cWString& text : m_untranslated) {
        const cWString escaped = escapeXmlText(text);
        dump += L"<s>\n<text>" + escaped + L"</text>\n<translation>" + escaped + L"</translation>\n</s>";
    }
    dump += L"</Strings>";
    return dump;
}

} // namespace Engine
