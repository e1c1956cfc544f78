/*
 * Gives each platform test a known starting state and undoes it afterwards. SetUp() remembers the
 * current device and headless flag, then creates the folders and the log capture; TearDown() works
 * backwards. In between, a test picks its device through useDevice() or usePreset() and looks at
 * the capture or at files under the temporary folders. ScopedEnv does the same kind of saving and
 * restoring for a single environment variable.
 */
#pragma once
// Shared fixture of the platform tests: a temporary bundle and documents
// folder, a log capture, and the platform state put back afterwards.

#include "support/LogCapture.h"
#include "Platform.h"
#include "support/TempFolders.h"
#include "helpers/cLogManager.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedDevice = Platform::getDevice();
        m_savedHeadless = Platform::isHeadless();
        // Logs still open would go on writing to files in the previous documents folder. Once
        // closed, they are opened again in the new one.
        closeLogs();
        m_folders = std::make_unique<TempFolders>();
        Platform::setHeadless(true);
        Platform::clearShownAlerts();
        Platform::cancelAllLocalNotifications();
        m_log = std::make_unique<LogCapture>();
    }

    void TearDown() override
    {
        // The capture goes first, so the clean-up is not recorded. The folders go last, after the
        // log files in them have been closed.
        m_log.reset();
        closeLogs();
        Platform::cancelAllLocalNotifications();
        Platform::clearShownAlerts();
        Platform::setHeadless(m_savedHeadless);
        Platform::setDevice(m_savedDevice);
        m_folders.reset();
    }

    static void closeLogs()
    {
        // The cast relies on the installed manager being a cLogManager. With no manager there is
        // nothing to close.
        if (auto* manager = static_cast<Engine::cLogManager*>(Engine::iLogManager::m_this))
            manager->closeAll();
    }

    // Runs as the device (detectDevice included), logging into the capture.
    void useDevice(const Platform::sDeviceInfo& device)
    {
        // Detection works on the current device, so the device has to be set first.
        Platform::setDevice(device);
        Platform::detectDevice();
    }
    void usePreset(const char* name)
    {
        Platform::sDeviceInfo device;
        // ASSERT_TRUE leaves only this helper, not the calling test. After an unknown name the
        // test goes on with the device it had.
        ASSERT_TRUE(Platform::findDevicePreset(name, device)) << name;
        useDevice(device);
    }

    // Writes <bundle>/<name>.plist in the binary form.
    std::string writeBinaryPlist(const std::string& name, plist_t root) const
    {
        char* bytes = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bytes, &length);
        // Copied with its length, because the binary form may contain zero bytes. The library's
        // buffer can then be released.
        const std::string data(bytes, length);
        plist_to_bin_free(bytes);
        // The tree is freed here, so the caller must not use or free root afterwards.
        plist_free(root);
        const std::string path = m_folders->writeBundleFile(name + ".plist", data);
        // Makes later reads see the file just written.
        Platform::reloadBundlePropertyLists();
        return path;
    }

    std::unique_ptr<TempFolders> m_folders;
    std::unique_ptr<LogCapture> m_log;

private:
    Platform::sDeviceInfo m_savedDevice;
    bool m_savedHeadless = false;
};

// Sets (or with nullptr removes) an environment variable while it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied, since the pointer from getenv() may no longer be valid after
        // the variable is changed.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again, not left empty; the two can mean different
        // things to the code that reads them.
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};
