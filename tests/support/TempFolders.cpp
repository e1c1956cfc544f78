/*
 * Gives a test its own folder tree and points the platform layer at it for the lifetime of the
 * object. The constructor saves the current paths before replacing them and the destructor puts
 * them back before the tree is deleted. Bundle property lists are reloaded after each switch and
 * after each plist written, so that lookups do not go on using the earlier folder's lists.
 */
#include "TempFolders.h"

#include "Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string writeWholeFile(const std::string& path, const std::string& content)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    EXPECT_TRUE(out.good()) << "cannot write " << path;
    return path;
}

TempFolders::TempFolders()
{
    std::string pattern = (fs::temp_directory_path() / "brickguard-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the XXXXXX in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "mkdtemp failed";
    m_root = pattern;
    m_bundle = m_root + "/bundle";
    m_documents = m_root + "/documents";
    fs::create_directories(m_bundle);
    fs::create_directories(m_documents);

    m_previousBundle = Platform::getResourcePath();
    m_previousDocuments = Platform::getDocumentsPath();
    m_previousApplicationDirectory = Platform::getApplicationDirectory();
    Platform::setResourcePath(m_bundle);
    Platform::setDocumentsPath(m_documents);
    Platform::setApplicationDirectory("");   // the packs' constants name it
    Platform::reloadBundlePropertyLists();
}

TempFolders::~TempFolders()
{
    Platform::setResourcePath(m_previousBundle);
    Platform::setDocumentsPath(m_previousDocuments);
    Platform::setApplicationDirectory(m_previousApplicationDirectory);
    Platform::reloadBundlePropertyLists();
    std::error_code ec;
    // Setting BRICKGUARD_KEEP_TEMP to any value leaves the files for inspection. The error code
    // overload keeps a failed removal from throwing out of the destructor.
    if (!std::getenv("BRICKGUARD_KEEP_TEMP"))
        fs::remove_all(m_root, ec);
}

std::string TempFolders::writeBundleFile(const std::string& relative, const std::string& content) const
{
    return writeWholeFile(m_bundle + "/" + relative, content);
}

std::string TempFolders::writeDocumentsFile(const std::string& relative, const std::string& content) const
{
    return writeWholeFile(m_documents + "/" + relative, content);
}

// dictBody goes in as raw XML, so the caller must escape special characters in its values.
std::string TempFolders::writeBundlePlist(const std::string& name, const std::string& dictBody) const
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                             dictBody + "\n</dict>\n</plist>\n";
    const std::string path = writeBundleFile(name + ".plist", text);
    Platform::reloadBundlePropertyLists();
    return path;
}
