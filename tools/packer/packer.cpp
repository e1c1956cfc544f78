// brickguard_packer SOURCE_DIR OUTPUT_PACK
// Writes every regular file below SOURCE_DIR into a zip pack. Entry names are
// relative, with forward slashes, and must be lower-case; entries are written
// in byte order of their names with one fixed timestamp, so the same folder
// always gives the same bytes. The pack is written under a temporary name and
// renamed into place.

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "brickguard_packer: %s\n", message.c_str());
    return 1;
}

bool readFile(const fs::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool hasUpperCase(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return fail("usage: brickguard_packer SOURCE_DIR OUTPUT_PACK");
    const fs::path source = argv[1];
    const fs::path output = argv[2];

    std::error_code ec;
    if (!fs::is_directory(source, ec))
        return fail("not a folder: " + source.string());

    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string name = fs::relative(it->path(), source, ec).generic_string();
        if (ec)
            break;
        if (hasUpperCase(name))
            return fail("entry names must be lower-case: " + name);
        names.push_back(name);
    }
    if (ec)
        return fail("cannot list " + source.string() + ": " + ec.message());
    std::sort(names.begin(), names.end());

    const std::string temp = output.string() + ".tmp";
    zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return fail("cannot create " + temp);

    bool ok = true;
    std::string problem;
    for (const auto& name : names) {
        std::string content;
        if (!readFile(source / name, content)) {
            ok = false;
            problem = "cannot read " + name;
            break;
        }
        if (content.size() > std::numeric_limits<unsigned>::max() / 2) {
            ok = false;
            problem = "file too large: " + name;
            break;
        }
        // 1980-01-01 00:00:00, the earliest time a zip entry can hold.
        zip_fileinfo info {};
        info.tmz_date.tm_mday = 1;
        info.tmz_date.tm_year = 1980;
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_BEST_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            ok = false;
            problem = "cannot write entry " + name;
            break;
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK && ok) {
        ok = false;
        problem = "cannot finish " + temp;
    }
    if (!ok) {
        fs::remove(temp, ec);
        return fail(problem);
    }
    fs::rename(temp, output, ec);
    if (ec) {
        fs::remove(temp, ec);
        return fail("cannot rename into " + output.string());
    }
    return 0;
}
