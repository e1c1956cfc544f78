/*
 * Builds the version text from the bundle's property list and keeps two process-wide settings, the
 * mail callback and the idle timer switch, in file-local variables.
 */
#include "AppGlue.h"

#include "Platform.h"

namespace {
MailResultCallback s_mailCallback = nullptr;
bool s_idleTimerEnabled = true;
} // namespace

std::string versionString()
{
    const Platform::cPlistValue& info = Platform::getBundlePropertyList("Info");
    return info["CFBundleVersion"].asString();
}

void getAppVersion(std::string& out, int bare)
{
    out = versionString();
    if (bare != 1)
        out.insert(0, "v");
}

void setMailCallback(MailResultCallback callback)
{
    s_mailCallback = callback;
}

MailResultCallback getMailCallback()
{
    return s_mailCallback;
}

void setIdleTimerEnabled(bool enabled)
{
    // A repeated call with the same value logs nothing.
    if (enabled != s_idleTimerEnabled)
        Platform::log("(II) idle timer %s", enabled ? "on" : "off");
    s_idleTimerEnabled = enabled;
}

bool isIdleTimerEnabled()
{
    return s_idleTimerEnabled;
}
