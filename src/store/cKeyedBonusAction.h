#pragma once
// An action whose times live in the profile under "<stem>_start_time",
// "<stem>_gone_time" (a float) and "<stem>_pause_time".

#include "cBonusActionBase.h"

#include <string>

class cKeyedBonusAction : public cBonusActionBase {
public:
    // The stem is "<prefix>_action" for most actions.
    cKeyedBonusAction(const char* name, const std::string& stem, int percent = 0);

    int64_t loadStartTime() override;
    float loadGoneTime() override;
    int64_t loadPauseTime() override;
    void saveStartTime(int64_t seconds) override;
    void saveGoneTime(float seconds) override;
    void savePauseTime(int64_t seconds) override;
    void loadCondition(const Engine::iXML* condition) override { (void)condition; }
    bool isAvailable() override { return m_active; }

    std::string startKey() const { return m_stem + "_start_time"; }
    std::string goneKey() const { return m_stem + "_gone_time"; }
    std::string pauseKey() const { return m_stem + "_pause_time"; }

protected:
    // Reads the file (when it exists) into load.
    void loadFile(const char* fileName);

    std::string m_stem;
};
