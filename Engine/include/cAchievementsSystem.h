#pragma once
// The achievements hub: the list of known achievement ids and the named
// delegates that keep progress. The profile delegate is built in and is the
// only one that is read back; the others (Game Center) receive copies.
// Main thread only.

#include "cGlobalPointer.h"
#include "cString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Engine {

class iXML;

class cAchievementsDelegate {
public:
    virtual ~cAchievementsDelegate() = default;
    // value: a percentage by convention.
    virtual void setProgress(const cString& id, uint32_t value) = 0;
    virtual int getProgress(const cString& id) = 0;
    virtual void showAchievements() = 0;
    virtual void hideAchievements() = 0;
};

// Keeps progress in the current player profile's unsigned properties.
class cProfileAchieventsDelegate : public cAchievementsDelegate {
public:
    // Nothing without a profile.
    void setProgress(const cString& id, uint32_t value) override;
    // The stored value; -1 without a profile or for an id the profile lacks.
    int getProgress(const cString& id) override;
    void showAchievements() override {}
    void hideAchievements() override {}
};

class cAchievementsSystem {
public:
    static const char* const kProfileDelegateName;   // "profile_achievents_delegate"

    // Registers the profile delegate (which syncs).
    cAchievementsSystem();
    virtual ~cAchievementsSystem();
    cAchievementsSystem(const cAchievementsSystem&) = delete;
    cAchievementsSystem& operator=(const cAchievementsSystem&) = delete;

    // Every delegate in ascending name order.
    virtual void setProgress(const cString& id, uint32_t value);
    virtual void showAchievements();
    virtual void hideAchievements();
    // Replaces the id list by the "name" attributes of the children of the
    // element's child "items"; a null element changes nothing.
    virtual void loadAchievementIds(const iXML* xml);
    virtual void addAchievementId(const cString& id);
    // Copies the profile's progress of every listed id to the other
    // delegates; an id the profile lacks is stored there as 0 first.
    virtual void sync();
    // The profile delegate's answer; -1 without one.
    virtual int getProgress(const cString& id);

    // Stores (or replaces, without deleting) the delegate, then syncs.
    // The hub does not own it.
    void addDelegate(const cString& name, cAchievementsDelegate* delegate);
    // Hands the delegate back without deleting it; null when none has the name.
    cAchievementsDelegate* removeDelegate(const cString& name);

    const std::vector<cString>& getAchievementIds() const { return m_ids; }

private:
    std::unique_ptr<cProfileAchieventsDelegate> m_profileDelegate;
    std::map<cString, cAchievementsDelegate*> m_delegates;
    std::vector<cString> m_ids;
};

} // namespace Engine

// Storing a new hub deletes the previous one.
extern Engine::cGlobalPointer<Engine::cAchievementsSystem> g_achievements_system;
