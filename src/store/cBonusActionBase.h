#pragma once
// A time-limited promotion: a percent that raises the price list's star
// amounts while it runs, a duration, and timing kept in profile properties
// so it survives restarts. Times are whole seconds of the wall clock since
// 1970, stored unsigned in time properties (0 = none); the gone time is
// counted in a double and stored as a float property.

#include "cString.h"

#include <rapidjson/fwd.h>

#include <array>
#include <cstdint>
#include <string>

namespace Engine { class iXML; }

class cBonusActionBase {
public:
    using Supplies = std::array<int32_t, 4>;

    explicit cBonusActionBase(const char* name, int percent = 0);
    virtual ~cBonusActionBase() = default;
    cBonusActionBase(const cBonusActionBase&) = delete;
    cBonusActionBase& operator=(const cBonusActionBase&) = delete;

    // Reads "condition" and "action" of the action's file, then restores.
    virtual void load(const Engine::iXML* root);
    // "H:MM:SS" left; empty while inactive.
    virtual Engine::cWString getTimeLeftText() const;
    virtual void stop();
    virtual int64_t loadStartTime() = 0;
    virtual float loadGoneTime() = 0;
    virtual int64_t loadPauseTime() = 0;
    virtual int64_t loadPeriodTime() { return 0; }
    virtual void applyServerConfig(const rapidjson::Value& config) { (void)config; }
    virtual int getBonusStars() const { return m_bonusStars; }
    virtual float getPrice() const { return m_price; }
    virtual float getEconomy() const { return m_economy; }
    virtual Supplies getSupplies() const { return m_supplies; }
    virtual std::string getPurchaseId() const { return m_purchaseId; }
    virtual bool isAvailable() = 0;
    virtual void savePeriodTime(int64_t seconds) { (void)seconds; }
    virtual void saveStartTime(int64_t seconds) = 0;
    virtual void saveGoneTime(float seconds) = 0;
    virtual void savePauseTime(int64_t seconds) = 0;
    virtual void loadCondition(const Engine::iXML* condition) = 0;
    virtual void loadAction(const Engine::iXML* action);
    virtual void enable();

    void start();
    void restore();
    void pause();
    void update(float dt);

    const std::string& name() const { return m_name; }
    bool isActive() const { return m_active; }
    bool isSecondFlag() const { return m_secondFlag; }
    int getPercent() const { return m_percent; }
    void setPercent(int percent) { m_percent = percent; }
    uint32_t getDuration() const { return m_duration; }
    void setDuration(uint32_t seconds) { m_duration = seconds; }
    double getGoneTime() const { return m_goneTime; }
    int64_t getStartTime() const { return m_startTime; }
    int64_t getPeriodTime() const { return m_periodTime; }

    // Whole seconds of the wall clock since 1970.
    static int64_t nowSeconds();
    // "H:MM:SS" of a number of seconds.
    static Engine::cWString formatTime(float seconds);
    // The price list's multiplier becomes max(1, 1 + percent / 100 of every
    // active action).
    static void refreshMultiplier();

protected:
    // Time and float properties by key; an absent time key reads 0.
    static int64_t loadTimeKey(const std::string& key);
    static void saveTimeKey(const std::string& key, int64_t seconds);
    static float loadFloatKey(const std::string& key);
    static void saveFloatKey(const std::string& key, float value);
    // The multiplier after this action started or stopped.
    void raiseForSelf() const;
    // Reads "price", "economy", "bonus_stars", "supplies" and "purchase" of a
    // pack's condition; absent attributes leave the values.
    void loadPack(const Engine::iXML* condition);

    int m_percent = 0;
    uint32_t m_duration = 0;
    bool m_active = false;
    bool m_secondFlag = false;
    int64_t m_startTime = 0;
    double m_goneTime = 0.0;
    double m_lastSavedGoneTime = 0.0;
    int64_t m_periodTime = 0;
    std::string m_purchaseId;
    Supplies m_supplies{};
    float m_economy = 0.0f;
    float m_price = 0.0f;
    int m_bonusStars = 0;
    std::string m_name;
};
