#pragma once
// A device preset as the platform's device while it lives ("ipad" by
// default: its system version takes local notifications); the device
// before it comes back afterwards.

#include "Platform.h"

class PresetDevice {
public:
    explicit PresetDevice(const char* name = "ipad") : m_saved(Platform::getDevice())
    {
        Platform::sDeviceInfo device;
        m_found = Platform::findDevicePreset(name, device);
        if (m_found) {
            Platform::setDevice(device);
            Platform::detectDevice();
        }
    }
    ~PresetDevice()
    {
        Platform::setDevice(m_saved);
        Platform::detectDevice();
    }
    PresetDevice(const PresetDevice&) = delete;
    PresetDevice& operator=(const PresetDevice&) = delete;

    bool found() const { return m_found; }

private:
    Platform::sDeviceInfo m_saved;
    bool m_found = false;
};
