#pragma once
// Platform-facing pieces of the game: the version text, the mail composer's
// result callback and the screen idle timer switch.

#include <string>

// The bundle's "CFBundleVersion" (empty without one).
std::string versionString();
// The version text, with "v" in front unless bare is 1.
void getAppVersion(std::string& out, int bare);

// Mail results: 0 cancelled, 1 saved, 2 sent, 3 failed.
using MailResultCallback = void (*)(int result, int mailType);
void setMailCallback(MailResultCallback callback);
MailResultCallback getMailCallback();

// On: the screen may dim while the game is idle.
void setIdleTimerEnabled(bool enabled);
bool isIdleTimerEnabled();
