#pragma once
// The perk catalogue of "common/perks.xml": per icon name of a tower node
// its game, hero and shop icons and the three sizes of its rank badge.

#include "cString.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>

class gfxAnimation2;

class cPerks {
public:
    static constexpr const char* kFile = "common/perks.xml";

    struct sPerk {
        sPerk();
        ~sPerk();
        sPerk(sPerk&&) noexcept;
        std::unique_ptr<gfxAnimation2> gameIcon;
        std::unique_ptr<gfxAnimation2> heroIcon;
        std::unique_ptr<gfxAnimation2> shopIcon;
        // small, medium, large
        std::array<std::unique_ptr<gfxAnimation2>, 3> rankIcons;
        uint32_t chance = 0;
        uint32_t value = 0;
        uint32_t price = 0;
    };

    // Loads the file; a missing file or "perks" element gives no perks. A
    // name met again is logged and skipped, the first one kept.
    cPerks();
    virtual ~cPerks();
    cPerks(const cPerks&) = delete;
    cPerks& operator=(const cPerks&) = delete;

    // Null for a name not in the catalogue (or a null name).
    gfxAnimation2* getGameIcon(const char* name) const;
    gfxAnimation2* getHeroIcon(const char* name) const;
    gfxAnimation2* getShopIcon(const char* name) const;
    // size 0 small, 1 medium, 2 large; null for another size.
    gfxAnimation2* getRankIcon(const char* name, int size) const;
    size_t size() const { return m_perks.size(); }
    const sPerk* find(const char* name) const;

private:
    std::map<Engine::cString, sPerk> m_perks;
};
