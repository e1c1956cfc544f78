#include "tgn/cSavedProfile.h"

#include "FileHelpers.h"
#include "Platform.h"

#include <filesystem>

namespace tgn {

bool cSavedProfile::restore() const
{
    if (!m_valid)
        return false;
    bool ok = true;
    const std::filesystem::path folder(Platform::getDocumentsPath().c_str());
    for (const File& file : m_files) {
        if (file.first.empty() || file.first[0] == '/' || file.first.find("..") != std::string::npos) {
            Platform::log("(EE) saved profile: file name '%.64s' refused", file.first.c_str());
            ok = false;
            continue;
        }
        const std::filesystem::path target = folder / file.first;
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        if (Engine::writeFileAtomically(Engine::cString(target.string().c_str()), file.second.data(),
                                        file.second.size(), 0644) != 0) {
            Platform::log("(EE) saved profile: '%.64s' could not be written", file.first.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace tgn
