#pragma once
// The worlds this build offers, with a mission cap and a coming-soon flag
// per world, read from "game/game_configs.xml": the section "ios", in it
// "Type" followed by the edition number, in that "Lite" or "Full".

#include "cSingleton.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class cGameState;

class cGameConfig : public Engine::cSingleton<cGameConfig> {
public:
    struct sWorldConfig {
        bool is_coming_soon = false;
        int32_t mission_count = 0;   // -1: no cap
        uint32_t world_number = 0;
    };

    static constexpr const char* kFileName = "game/game_configs.xml";

    // Reads the list for the owner's edition type and lite flag. A missing
    // file or section leaves the list empty; a file without "ios" is logged
    // as an error and leaves it empty too.
    explicit cGameConfig(const cGameState* owner);

    // An index past the last world answers for the last world; an empty list
    // answers false, 0 and 0.
    bool isComingSoon(uint32_t index) const;
    int32_t getMissionCount(uint32_t index) const;
    uint32_t getWorldNumber(uint32_t index) const;
    size_t getWorldCount() const { return m_worlds.size(); }
    const std::vector<sWorldConfig>& worlds() const { return m_worlds; }
    const cGameState* owner() const { return m_owner; }

private:
    const sWorldConfig* at(uint32_t index) const;

    std::vector<sWorldConfig> m_worlds;
    const cGameState* m_owner = nullptr;
};
