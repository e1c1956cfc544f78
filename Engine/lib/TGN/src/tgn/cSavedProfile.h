#pragma once
// A profile snapshot: the files of a backed-up profile, by their names in
// the documents folder. Built from the backup answer (which comes with the
// profile backup client); restore writes every file back.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tgn {

class cSavedProfile {
public:
    using File = std::pair<std::string, std::vector<uint8_t>>;

    cSavedProfile() = default;
    explicit cSavedProfile(std::vector<File> files) : m_files(std::move(files)), m_valid(true) {}

    bool isValid() const { return m_valid; }
    const std::vector<File>& files() const { return m_files; }
    // Writes each file into the documents folder (names with ".." or a
    // leading "/" are refused); false when one could not be written.
    bool restore() const;

private:
    std::vector<File> m_files;
    bool m_valid = false;
};

} // namespace tgn
