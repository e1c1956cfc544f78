/*
 * Finds the message widget of the current notification again on each draw and sets its text, doing
 * nothing when the notification or a guiText is missing.
 */
#include "cTextNotificationControl.h"

#include "notifications/cNotification.h"
#include "shell/cApp.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

namespace {
constexpr int kMessageId = 3;
}

void cTextNotificationControl::draw()
{
    cNotification* notification = cApp::getNotification();
    if (!notification || !notification->widgets())
        return;
    if (auto* message = dynamic_cast<guiText*>(notification->widgets()->getObject(kMessageId)))
        message->setText(text());
}
