#pragma once
// A temporary bundle and documents folder with packs written into them, and
// the file manager mounted over them.

#include "PackWriter.h"

#include "file/cFileManager.h"
#include "iFile.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace packtest {

inline const Entry kConstants {"sys/constants.xml", "<constants><game app_directory=\"brickguard\"/></constants>"};

inline std::string readAll(Engine::iFile& file)
{
    std::string content(file.getSize(), '\0');
    content.resize(file.read(content.data(), content.size()));
    return content;
}

class PackFolderTest : public ::testing::Test {
protected:
    TempFolders folders;
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> fm;

    ~PackFolderTest() override { fm.reset(); }

    std::string common() const { return folders.documents() + "/brickguard/"; }

    std::string bundlePack(const std::string& name, const std::vector<Entry>& entries) const
    {
        const std::string path = folders.bundle() + "/" + name;
        EXPECT_TRUE(writePack(path, entries)) << path;
        return path;
    }
    std::string commonPack(const std::string& name, const std::vector<Entry>& entries) const
    {
        const std::string path = common() + name;
        EXPECT_TRUE(writePack(path, entries)) << path;
        return path;
    }

    void mount()
    {
        fm.reset();
        fm = std::make_unique<Engine::cFileManager>("", "pack");
    }

    // Whole content through the file manager; "<null>" when it cannot be opened.
    std::string read(const Engine::cString& name)
    {
        Engine::FilePtr file(fm->open(name));
        return file ? readAll(*file) : "<null>";
    }
};

} // namespace packtest
