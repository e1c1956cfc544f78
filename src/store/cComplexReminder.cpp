/*
 * Reads messages and intervals once at construction, then keeps pushing local notifications into
 * the future while update is called. Each rearm schedules one notification per usable interval,
 * counted from that moment, and reuses the same ids. update is the driver: it reacts to an opened
 * reminder or to the countdown running out, and both lead to initReminders.
 */
#include "cComplexReminder.h"

#include "shell/AppGlue.h"
#include "shell/cApp.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "Platform.h"
#include "Random.h"
#include "iStringManager.h"
#include "iXML.h"

#include <string>

namespace {

// The attribute of every child of the element, in file order.
template <class T, class Read>
void readChildren(const Engine::iXML* element, const char* attribute, std::vector<T>& out, Read read)
{
    // A null element, as when the file or its section is absent, leaves the list empty.
    if (!element)
        return;
    const size_t count = element->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        Engine::iXML* child = nullptr;
        if (element->getChild(i, child) && child)
            out.push_back(read(child->getAttribute(attribute)));
    }
}

} // namespace

cComplexReminder::cComplexReminder()
{
    // Without a game state both lists stay empty for this object's lifetime, as nothing reads the
    // file later.
    if (!cApp::m_gameState)
        return;
    const cXmlHolder document{Engine::cString(kFileName)};
    readChildren(childOf(document.get(), "messages"), "message", m_messages,
                 [](const Engine::cWString& text) { return text; });
    readChildren(childOf(document.get(), "intervals"), "interval", m_intervals, [](const Engine::cWString& text) {
        int32_t seconds = 0;
        seconds << text;
        return seconds;
    });
}

void cComplexReminder::update()
{
    // An opened reminder cancelled every pending notification: arm them again now.
    const bool opened = getReminderRequest() >= 0;
    // Cleared so that one opened reminder rearms once and not on every update.
    if (opened)
        setReminderRequest(-1);
    if (!opened && m_countdown.remaining() > 0.0f)
        return;
    m_countdown.start(kRearmSeconds);
    initReminders();
}

void cComplexReminder::initReminders()
{
    Platform::log("'initReminders' was invoked.");
    if (!cApp::m_gameState) {
        Platform::log("'cGameState' object was not created yet.");
        return;
    }
    for (size_t i = 0; i < m_intervals.size(); ++i) {
        // A skipped interval still uses up its index, so the ids of the others do not shift.
        if (m_intervals[i] < 1)
            continue;
        // Stays empty when there are no messages or no string manager; the notification is
        // scheduled all the same.
        Engine::cWString text;
        if (!m_messages.empty()) {
            const int at = Engine::randomInt(0, static_cast<int>(m_messages.size()), 0);
            if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
                text = strings->translate(m_messages[static_cast<size_t>(at)]);
        }
        // A new one with the same id takes the pending one's place.
        Platform::scheduleLocalNotification(Engine::cString(("cr_" + std::to_string(i)).c_str()), text, m_intervals[i]);
    }
}
