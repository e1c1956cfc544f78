#pragma once
// A profile snapshot: named files packed into one image, compressed with
// zlib and named by the lower-case SHA-1 of the compressed bytes. Built from
// files for an upload, or from a download answer (hash checked).

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tgn {

class cSaveFile {
public:
    // Reads the file through the file manager; ok() false when it cannot.
    explicit cSaveFile(const std::string& name);
    cSaveFile(std::string name, std::vector<uint8_t> data) : m_name(std::move(name)), m_data(std::move(data)), m_ok(true)
    {
    }
    // One image entry at offset, which moves past it; ok() false when its
    // lengths run past the end.
    cSaveFile(const std::vector<uint8_t>& image, size_t& offset);
    virtual ~cSaveFile() = default;

    virtual std::vector<uint8_t> serialize() const;
    const std::string& name() const { return m_name; }
    const std::vector<uint8_t>& data() const { return m_data; }
    bool ok() const { return m_ok; }

private:
    std::string m_name;
    std::vector<uint8_t> m_data;
    bool m_ok = false;
};

class iSavedProfile {
public:
    virtual ~iSavedProfile() = default;
    // (hash, compressed image)
    virtual std::pair<std::string, std::vector<uint8_t>> pack() const = 0;
};

class cSavedProfile : public iSavedProfile {
public:
    using File = std::pair<std::string, std::vector<uint8_t>>;
    static constexpr size_t kChunk = 131072;
    // The only image layout there is.
    static constexpr uint8_t kVersion = 1;
    // A download with more compressed bytes, or a larger image, is refused.
    static constexpr size_t kMaxCompressed = 1024u * 1024u;
    static constexpr size_t kMaxImage = 4u * 1024u * 1024u;

    // A snapshot of the named files; invalid when one is missing.
    explicit cSavedProfile(const std::vector<std::string>& names);
    // A snapshot from a download answer with "profile_hash" and "profile_data";
    // invalid past the limits above or with another version than kVersion.
    explicit cSavedProfile(const rapidjson::Value& answer);
    explicit cSavedProfile(std::vector<File> files);

    std::pair<std::string, std::vector<uint8_t>> pack() const override;
    // The uncompressed image: the version byte and every file entry.
    std::vector<uint8_t> image() const;

    // Writes the snapshot back when it holds exactly the one file named
    // allowedName (the current profile's file); any other content is refused
    // whole with a "(WW)" line. Each file goes to a temporary beside it and
    // is renamed over the old one, so a failed write keeps the old file.
    bool restore(const std::string& allowedName) const;

    bool isValid() const { return m_valid; }
    uint8_t version() const { return m_version; }
    const std::vector<std::shared_ptr<cSaveFile>>& files() const { return m_files; }

private:
    std::vector<std::shared_ptr<cSaveFile>> m_files;
    uint8_t m_version = 1;
    bool m_valid = true;
};

// zlib at level 9, and its inverse (zlib or gzip header); empty on error.
std::vector<uint8_t> compressImage(const std::vector<uint8_t>& image);
std::vector<uint8_t> decompressImage(const std::vector<uint8_t>& compressed);

} // namespace tgn
