/*
 * Turns one hero tower's fields into a line of space-separated text and back, and stores that text
 * in a file behind a 32-bit length. Saving goes through toString, loading through fromString, so
 * both must keep the same field order. The path holds one character per tree level.
 */
#include "cHeroTowerProperties.h"

#include "Platform.h"
#include "iFile.h"

#include <locale>
#include <sstream>
#include <vector>

std::string cHeroTowerProperties::toString() const
{
    std::ostringstream out;
    // The classic locale keeps a decimal point and no digit grouping, so the text reads back alike
    // under any global locale.
    out.imbue(std::locale::classic());
    out << m_kind << ' ' << m_experience << ' ' << m_treeLevel << ' ' << m_level << ' ' << m_path;
    return out.str();
}

// Stops at the first number that fails to parse: earlier fields keep their new values, later ones
// their old.
void cHeroTowerProperties::fromString(const char* text)
{
    if (!text)
        return;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // Each value is taken only when it was read whole.
    int32_t kind = 0;
    if (!(in >> kind))
        return;
    m_kind = kind;
    in.get();
    float experience = 0;
    if (!(in >> experience))
        return;
    m_experience = experience;
    in.get();
    int32_t treeLevel = 0;
    if (!(in >> treeLevel))
        return;
    m_treeLevel = treeLevel;
    in.get();
    int32_t level = 0;
    if (!(in >> level))
        return;
    m_level = level;
    in.get();
    std::string path;
    in >> path;
    // A missing path is not a failure; it clears the stored one.
    m_path = path;
}

void cHeroTowerProperties::save(Engine::iFile* file)
{
    if (!file)
        return;
    const std::string text = toString();
    const int32_t length = static_cast<int32_t>(text.size());
    file->write(&length, sizeof length);
    if (length > 0)
        file->write(text.data(), text.size());
}

void cHeroTowerProperties::load(Engine::iFile* file)
{
    if (!file)
        return;
    int32_t length = 0;
    if (file->read(&length, sizeof length) != sizeof length) {
        Platform::log("(WW) Hero tower record: the file ends before its length.");
        return;
    }
    // A length of -1 leaves the fields unchanged, without a log line.
    if (length == -1)
        return;
    if (length < 0 || length > kMaxTextLength) {
        Platform::log("(WW) Hero tower record: bad text length %d; the record is kept.", length);
        return;
    }
    // The extra zero byte ends the text for fromString.
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (length > 0 && file->read(text.data(), static_cast<size_t>(length)) != static_cast<size_t>(length)) {
        Platform::log("(WW) Hero tower record: text length %d beyond the end of the file; the record is kept.",
                      length);
        return;
    }
    fromString(text.data());
}

void cHeroTowerProperties::setBranch(int32_t treeLevel, int32_t branch)
{
    if (treeLevel < 0 || treeLevel >= kMaxTextLength)
        return;
    const size_t at = static_cast<size_t>(treeLevel);
    // '/' is the character just before '0', so skipped levels read back as -1: on an empty path,
    // setBranch(2, 1) gives "//1".
    while (m_path.size() <= at)
        m_path += '/';
    m_path[at] = static_cast<char>('0' + branch);
}

int32_t cHeroTowerProperties::getBranch(int32_t treeLevel) const
{
    if (treeLevel < 0 || static_cast<size_t>(treeLevel) >= m_path.size())
        return -1;
    const int32_t value = m_path[static_cast<size_t>(treeLevel)] - '0';
    return value < 0 ? -1 : value;
}
