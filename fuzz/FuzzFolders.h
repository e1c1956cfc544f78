#pragma once
// Shared set-up of the fuzz targets: a temporary root holding a bundle and a
// documents folder, set as the platform's folders and removed at exit.

#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline std::string& tempRoot()
{
    static std::string root;
    return root;
}

// Creates <tmp>/<prefix>-XXXXXX with bundle/ and documents/ once and answers its path.
inline const std::string& makeTempFolders(const char* prefix)
{
    std::string& root = tempRoot();
    if (!root.empty())
        return root;
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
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
