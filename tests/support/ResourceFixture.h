#pragma once
// A file manager and a resource manager over temporary folders: files put
// into the documents folder before startStores() are found by name.

#include "file/cFileManager.h"
#include "resource/cResourceManager.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ResourceFixture : public ::testing::Test {
protected:
    TempFolders folders;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> manager;

    ~ResourceFixture() override
    {
        manager.reset();
        files.reset();
    }

    // Files must be in place before the file manager lists the folder.
    void putDocument(const std::string& name, const std::string& bytes) const
    {
        folders.writeDocumentsFile(name, bytes);
    }
    void startStores()
    {
        files = std::make_unique<Engine::cFileManager>("", "pack");
        manager = std::make_unique<Engine::cResourceManager>();
    }
};
