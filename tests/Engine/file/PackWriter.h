#pragma once
// Builds zip packs for the file tests with minizip's writer.

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace packtest {

struct Entry {
    std::string name;
    std::string content;
};

// Writes a deflated pack; answers false when the writer failed.
inline bool writePack(const std::string& path, const std::vector<Entry>& entries)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo info {};
        ok = ok && zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, e.content.data(), static_cast<unsigned>(e.content.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Writes one entry whose stored bytes are given as they are (method and the
// declared size and checksum included), for damaged or unusual entries.
inline bool writeRawEntryPack(const std::string& path, const std::string& name, int method,
                              const std::string& stored, unsigned long declaredSize, unsigned long crc)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    zip_fileinfo info {};
    bool ok = zipOpenNewFileInZip2(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, 0, 1) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, stored.data(), static_cast<unsigned>(stored.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZipRaw(zip, declaredSize, crc) == ZIP_OK;
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace packtest
