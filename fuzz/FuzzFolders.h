#pragma once
// Shared set-up of the fuzz targets: a temporary root holding a bundle and a
// documents folder, set as the platform's folders and removed at exit.

#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

inline std::string& tempRoot()
{
    static std::string root;
    return root;
}

// Memory-backed /dev/shm when it is there: the writers sync every file they
// replace, which on a disk costs more than the reading the targets are for.
inline std::filesystem::path tempBase()
{
    std::error_code ec;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// Creates <tmp>/<prefix>-XXXXXX with bundle/ and documents/ once and answers its path.
inline const std::string& makeTempFolders(const char* prefix)
{
    std::string& root = tempRoot();
    if (!root.empty())
        return root;
    std::string pattern = (tempBase() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    root = pattern;
    std::filesystem::create_directories(root + "/bundle");
    std::filesystem::create_directories(root + "/documents");
    Platform::setResourcePath(root + "/bundle");
    Platform::setDocumentsPath(root + "/documents");
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(tempRoot(), ec);
    });
    return root;
}

inline void writeFile(const std::string& path, const std::string& content)
{
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), out);
        std::fclose(out);
    }
}

} // namespace fuzz
