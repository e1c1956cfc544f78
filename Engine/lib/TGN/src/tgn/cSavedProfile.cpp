/*
 * Turns a set of save files into one compressed, hashed image and back. The image is a version
 * byte followed by one entry per file: name length, name, data length, data. Packing runs
 * serialize, image, compressImage and the hash in that order; the constructor for a service answer
 * undoes it, checking the size and hash before it decompresses. Failures are kept as flags in the
 * objects, so callers must ask for them before using the files. restore writes to disk only when
 * the profile holds exactly the one expected file.
 */
#include "tgn/cSavedProfile.h"

#include "Platform.h"
#include "iFile.h"
#include "iFileManager.h"
#include "tgn/Crypto.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <cstring>

namespace tgn {

namespace {

// Lowest byte first whatever the platform: 258 is stored as 2, 1, 0, 0. readU32 relies on this
// order.
void appendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool readU32(const std::vector<uint8_t>& in, size_t& offset, uint32_t& value)
{
    // The first test keeps the unsigned subtraction from wrapping. On failure neither the offset
    // nor the value changes.
    if (offset > in.size() || in.size() - offset < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[offset + i]) << (8 * i);
    offset += 4;
    return true;
}

bool readBytes(const std::vector<uint8_t>& in, size_t& offset, uint32_t length, std::vector<uint8_t>& out)
{
    // Compares with what is left instead of adding offset and length, which could overflow. With
    // 10 bytes and offset 7, a length of 3 passes and 4 is refused.
    if (offset > in.size() || in.size() - offset < length)
        return false;
    out.assign(in.begin() + static_cast<std::ptrdiff_t>(offset),
               in.begin() + static_cast<std::ptrdiff_t>(offset + length));
    offset += length;
    return true;
}

} // namespace

cSaveFile::cSaveFile(const std::string& name) : m_name(name)
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || !files->exists(Engine::cString(name)))
        return;
    // The caller owns what open answers.
    const std::unique_ptr<Engine::iFile> file(files->open(Engine::cString(name)));
    if (!file)
        return;
    const uint32_t size = file->getSize();
    m_data.resize(size);
    const size_t read = size ? file->read(m_data.data(), size) : 0;
    file->close();
    // A short read counts as failure. An empty file passes, since both sides are 0.
    m_ok = read == size;
}

// Reads one entry and leaves the offset behind it, where the next one starts. On failure the
// offset may stand midway and the name may already be set, so test ok() before using either.
cSaveFile::cSaveFile(const std::vector<uint8_t>& image, size_t& offset)
{
    uint32_t length = 0;
    std::vector<uint8_t> name;
    if (!readU32(image, offset, length) || !readBytes(image, offset, length, name))
        return;
    m_name.assign(name.begin(), name.end());
    if (!readU32(image, offset, length) || !readBytes(image, offset, length, m_data))
        return;
    m_ok = true;
}

std::vector<uint8_t> cSaveFile::serialize() const
{
    std::vector<uint8_t> out;
    // 8 is for the two length fields: the name "ab" with 3 data bytes takes 4 + 2 + 4 + 3 = 13.
    out.reserve(8 + m_name.size() + m_data.size());
    appendU32(out, static_cast<uint32_t>(m_name.size()));
    out.insert(out.end(), m_name.begin(), m_name.end());
    appendU32(out, static_cast<uint32_t>(m_data.size()));
    out.insert(out.end(), m_data.begin(), m_data.end());
    return out;
}

cSavedProfile::cSavedProfile(const std::vector<std::string>& names)
{
    // One unreadable file spoils the whole profile, so a partial snapshot is not taken for a full
    // one. Files read before it stay in the list.
    for (const std::string& name : names) {
        auto file = std::make_shared<cSaveFile>(name);
        if (!file->ok()) {
            m_valid = false;
            return;
        }
        m_files.push_back(std::move(file));
    }
}

// Takes contents already in memory; nothing is read from disk.
cSavedProfile::cSavedProfile(std::vector<File> files)
{
    for (File& file : files)
        m_files.push_back(std::make_shared<cSaveFile>(std::move(file.first), std::move(file.second)));
}

cSavedProfile::cSavedProfile(const rapidjson::Value& answer)
{
    if (!answer.IsObject()) {
        m_valid = false;
        return;
    }
    const auto hash = answer.FindMember("profile_hash");
    const auto data = answer.FindMember("profile_data");
    if (hash == answer.MemberEnd() || data == answer.MemberEnd() || !hash->value.IsString() ||
        !data->value.IsString()) {
        m_valid = false;
        return;
    }
    // Base64 holds three bytes in four characters.
    if (data->value.GetStringLength() / 4 * 3 > kMaxCompressed + 3) {
        Platform::log("(WW) saved profile: refused, more than %zu compressed bytes", kMaxCompressed);
        m_valid = false;
        return;
    }
    // The estimate above ignores padding: eight characters ending in "=" count as 6 bytes but
    // decode to 5. It only spares decoding text that is far too long, so the exact size is tested
    // again below.
    const std::vector<uint8_t> compressed =
        crypto::base64Decode(std::string(data->value.GetString(), data->value.GetStringLength()));
    if (compressed.size() > kMaxCompressed) {
        Platform::log("(WW) saved profile: refused, more than %zu compressed bytes", kMaxCompressed);
        m_valid = false;
        return;
    }
    const std::string expected(hash->value.GetString(), hash->value.GetStringLength());
    // Taken over the compressed bytes, as in pack, and compared as exact text, so the letter case
    // must match too.
    m_valid = crypto::sha1Hex(compressed.data(), compressed.size(), false) == expected;
    // Data that does not match its hash is not decompressed. An empty image is refused as well,
    // which makes reading image[0] below valid.
    const std::vector<uint8_t> image = m_valid ? decompressImage(compressed) : std::vector<uint8_t>();
    if (!m_valid || image.empty()) {
        Platform::log("Assert Message('%s')", "invalid profile received");
        m_valid = false;
        return;
    }
    m_version = image[0];
    // The layout of the entries depends on the version, so this is tested before any is read.
    if (m_version != kVersion) {
        Platform::log("(WW) saved profile: refused, version %u is not known", static_cast<unsigned>(m_version));
        m_valid = false;
        return;
    }
    // Entries start after the version byte. Each good one moves the offset by at least its 8
    // length bytes, so the loop ends. An image of the version byte alone gives a valid profile
    // without files.
    size_t offset = 1;
    while (offset < image.size()) {
        auto file = std::make_shared<cSaveFile>(image, offset);
        if (!file->ok()) {
            Platform::log("(WW) saved profile: an entry runs past the end of the image");
            m_valid = false;
            return;
        }
        m_files.push_back(std::move(file));
    }
}

// Entries follow the order of the file list, and no count is stored: a reader goes on until the
// bytes run out.
std::vector<uint8_t> cSavedProfile::image() const
{
    std::vector<uint8_t> out(1, m_version);
    for (const auto& file : m_files) {
        const std::vector<uint8_t> entry = file->serialize();
        out.insert(out.end(), entry.begin(), entry.end());
    }
    return out;
}

std::pair<std::string, std::vector<uint8_t>> cSavedProfile::pack() const
{
    std::vector<uint8_t> compressed = compressImage(image());
    // Must come before the return, which moves the compressed bytes away.
    std::string hash = crypto::sha1Hex(compressed.data(), compressed.size(), false);
    return {std::move(hash), std::move(compressed)};
}

bool cSavedProfile::restore(const std::string& allowedName) const
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files)
        return false;
    // The file names come from the profile, so the single name must equal the caller's before
    // anything is written. An empty allowed name matches nothing.
    if (m_files.size() != 1 || allowedName.empty() || m_files[0]->name() != allowedName) {
        std::string names;
        // Names are cut to 64 characters for the log line.
        for (const auto& file : m_files)
            names += (names.empty() ? "'" : ", '") + file->name().substr(0, 64) + "'";
        Platform::log("(WW) saved profile: refused, it must hold only '%.200s' and holds %s", allowedName.c_str(),
                      names.empty() ? "nothing" : names.c_str());
        return false;
    }
    bool ok = true;
    for (const auto& file : m_files) {
        const int error = files->replaceCommonFile(Engine::cString(file->name()), file->data().data(),
                                                   file->data().size());
        // 0 means written; other values are given to strerror as errno codes.
        if (error != 0) {
            Platform::log("(EE) saved profile: '%.200s' could not be written (%s); the old profile is kept",
                          file->name().c_str(), std::strerror(error));
            ok = false;
        }
    }
    return ok;
}

// An empty result means failure, since even an empty image compresses to a few bytes.
std::vector<uint8_t> compressImage(const std::vector<uint8_t>& image)
{
    std::vector<uint8_t> out;
    z_stream stream {};
    if (deflateInit(&stream, 9) != Z_OK)
        return out;
    // zlib declares its input pointer non-const but only reads from it.
    stream.next_in = const_cast<Bytef*>(image.data());
    stream.avail_in = static_cast<uInt>(image.size());
    std::vector<uint8_t> chunk(cSavedProfile::kChunk);
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        // All the input is there, so Z_FINISH is used from the first call. Z_OK means the chunk
        // filled up and another round is needed; Z_STREAM_END means done.
        status = deflate(&stream, Z_FINISH);
        // avail_out is the unused rest of the chunk: with 100 bytes unused, the chunk's size less
        // 100 is appended.
        out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() - stream.avail_out));
    }
    // The loop has no return, so zlib's state is released on failure too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        out.clear();
    return out;
}

std::vector<uint8_t> decompressImage(const std::vector<uint8_t>& compressed)
{
    std::vector<uint8_t> out;
    if (compressed.empty())
        return out;
    z_stream stream {};
    // 15 is the largest window, and adding 32 makes zlib detect a zlib or gzip header by itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return out;
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::vector<uint8_t> chunk(cSavedProfile::kChunk);
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_OK || status == Z_STREAM_END)
            out.insert(out.end(), chunk.begin(),
                       chunk.begin() + static_cast<std::ptrdiff_t>(chunk.size() - stream.avail_out));
        if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            status = Z_DATA_ERROR;  // truncated stream
        // Tested after each chunk, so a small input that expands enormously is stopped at most one
        // chunk past the limit. The status set here just ends the loop and has the output cleared.
        if (out.size() > cSavedProfile::kMaxImage) {
            Platform::log("(WW) saved profile: refused, the image is larger than %zu bytes", cSavedProfile::kMaxImage);
            status = Z_MEM_ERROR;
        }
    }
    inflateEnd(&stream);
    // Partial output is dropped, so callers see either the whole image or nothing.
    if (status != Z_STREAM_END)
        out.clear();
    return out;
}

} // namespace tgn
