#include "cComplexReminder.h"

#include "shell/AppGlue.h"
#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <string>

cComplexReminder::cComplexReminder()
{
    const cXmlHolder document{Engine::cString("common/notifications.xml")};
    const Engine::iXML* list = childOf(document.get(), "reminders");
    if (!list)
        return;
    const size_t count = list->getChildCount();
    for (size_t i = 0; i < count; ++i) {
        Engine::iXML* child = nullptr;
        if (!list->getChild(i, child) || !child)
            continue;
        sReminder reminder;
        reminder.id << child->getAttribute("id");
        reminder.delay << child->getAttribute("delay");
        reminder.text = child->getAttribute("text");
        if (reminder.id > 0 && reminder.delay > 0)
            m_reminders.push_back(reminder);
    }
}

void cComplexReminder::update()
{
    const uint32_t now = Platform::getClockMilliseconds();
    const int request = getReminderRequest();
    if (request >= 0)
        setReminderRequest(-1);
    if (request >= 0 || !m_armed || now - m_lastRearm >= kRearmMs) {
        m_lastRearm = now;
        m_armed = true;
        rearm();
    }
}

void cComplexReminder::rearm()
{
    ++m_rearms;
    if (m_reminders.empty())
        return;
    Platform::cancelAllLocalNotifications();
    for (const sReminder& reminder : m_reminders)
        Platform::scheduleLocalNotification(Engine::cString(("cr_" + std::to_string(reminder.id)).c_str()),
                                            reminder.text, reminder.delay);
}
