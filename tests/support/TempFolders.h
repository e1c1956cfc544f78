#pragma once
// A temporary bundle and documents folder for one test. While it lives the
// platform layer reads its bundle from bundle() and writes to documents();
// the previous folders come back when it is destroyed.

#include <string>
#include <vector>

class TempFolders {
public:
    TempFolders();
    ~TempFolders();
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    const std::string& root() const { return m_root; }
    const std::string& bundle() const { return m_bundle; }
    const std::string& documents() const { return m_documents; }

    // Writes a file below the bundle or the documents folder (folders are created).
    std::string writeBundleFile(const std::string& relative, const std::string& content) const;
    std::string writeDocumentsFile(const std::string& relative, const std::string& content) const;
    // Writes <bundle>/<name>.plist as an XML property list around the given <dict> body.
    std::string writeBundlePlist(const std::string& name, const std::string& dictBody) const;

private:
    std::string m_root;
    std::string m_bundle;
    std::string m_documents;
    std::string m_previousBundle;
    std::string m_previousDocuments;
    std::string m_previousApplicationDirectory;
};

// Whole file as bytes; empty when missing.
std::string readWholeFile(const std::string& path);
// Writes a file, creating its folders; answers the path.
std::string writeWholeFile(const std::string& path, const std::string& content);
