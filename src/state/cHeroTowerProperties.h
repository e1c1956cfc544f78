#pragma once
// The record that travels with a hero tower: its kind, the deepest tree
// level and the level within it that it reached, its experience and the
// branch taken at each tree level ('0', '1', or '/' for none chosen).

#include "iSerializable.h"

#include <cstddef>
#include <cstdint>
#include <string>

class cHeroTowerProperties : public iSerializable {
public:
    // Longest text a file may hand to load; longer lengths are damage.
    static constexpr int32_t kMaxTextLength = 1024;

    cHeroTowerProperties() = default;
    cHeroTowerProperties(int32_t kind, float experience, int32_t treeLevel, int32_t level)
        : m_kind(kind), m_experience(experience), m_treeLevel(treeLevel), m_level(level)
    {
    }

    // "kind experience treeLevel level path", one blank between each.
    std::string toString() const;
    // Reads the text form; null does nothing. Numbers that are not there keep
    // their values; an empty remainder leaves the path empty.
    void fromString(const char* text);

    // The text form as an int32 length and that many bytes.
    void save(Engine::iFile* file) override;
    // Reads the length L and L bytes of text. -1 means no text. A length
    // below -1, above kMaxTextLength or beyond the bytes left in the file is
    // damage: nothing more is read and the record keeps its values.
    void load(Engine::iFile* file) override;

    void setBranch(int32_t treeLevel, int32_t branch);
    // -1 at or past the end of the path or for '/'.
    int32_t getBranch(int32_t treeLevel) const;

    bool operator==(const cHeroTowerProperties& other) const
    {
        return m_kind == other.m_kind && m_experience == other.m_experience && m_treeLevel == other.m_treeLevel &&
               m_level == other.m_level && m_path == other.m_path;
    }

    int32_t m_kind = -1;
    float m_experience = 0.0f;
    int32_t m_treeLevel = 0;
    int32_t m_level = 0;
    std::string m_path;
};
