#pragma once
// Shared set-up of the level-file targets: the game's bundle (its data.pack)
// with a writable folder whose overrides of the level's files the targets
// rewrite per input, a headless GL context, the engine services, a game
// state on world index 0, mission 0, and the level itself. Made once; the
// inputs only rewrite files and rebuild what reads them.

#include "FuzzFolders.h"
#include "Platform.h"
#include "cHeadlessContext.h"
#include "file/cFileManager.h"
#include "game/cGame.h"
#include "graphics/cGraphics.h"
#include "iFile.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "shell/cApp.h"
#include "sound/cSoundResource.h"
#include "state/cGameState.h"
#include "system/drawing/gfxRenderer.h"
#include "system/particles/cExplodingManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

class cLevelFuzz {
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 320;

    // The folders, the packed copies of the named files as their writable
    // overrides, the services and the state; the level when asked.
    void start(const char* prefix, const std::vector<std::string>& overrides, bool withLevel)
    {
        const std::string root = makeTempFolders(prefix);
        std::filesystem::copy_file(std::string(BRICKGUARD_BUNDLE_DIR) + "/data.pack", root + "/bundle/data.pack",
                                   std::filesystem::copy_options::overwrite_existing);
        writeFile(root + "/bundle/config.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>\n</dict>\n</plist>\n");
        Platform::reloadBundlePropertyLists();
        Platform::setHeadless(true);
        m_common = root + "/documents/brickguard/";
        // The packed copies, read before any override exists; the file
        // manager lists the writable folder when it starts.
        std::vector<std::string> packed;
        {
            Engine::cFileManager files("", "pack");
            for (const std::string& name : overrides)
                packed.push_back(read(files, name));
        }
        for (size_t i = 0; i < overrides.size(); ++i) {
            std::filesystem::create_directories(std::filesystem::path(m_common + overrides[i]).parent_path());
            writeFile(m_common + overrides[i], packed[i]);
            m_packed[overrides[i]] = packed[i];
        }
        if (!m_context.create(kWidth, kHeight)) {
            std::fprintf(stderr, "%s: no GL context: %s\n", prefix, m_context.error().c_str());
            std::abort();
        }
        m_files = std::make_unique<Engine::cFileManager>("", "pack");
        m_resources = std::make_unique<Engine::cResourceManager>();
        Engine::cSoundResource::registerKind(*m_resources);
        m_constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        m_graphics = std::make_unique<Engine::cGraphics>(nullptr, kWidth, kHeight);
        if (!gfxRenderer::getInstance()->init(1024, kWidth, kHeight))
            std::abort();
        cGameState& state = *cApp::replaceGameState();
        cGameState::getProfile();
        state.m_lastWorld = 0;
        state.m_lastMission = 0;
        cApp::m_particles = new cExplodingManager();
        if (withLevel)
            restartLevel();
    }

    // The override of that file takes the bytes; empty bytes restore the
    // packed copy (so that one input's file does not stay for the next).
    void write(const std::string& name, const uint8_t* data, size_t size)
    {
        writeFile(m_common + name, std::string(reinterpret_cast<const char*>(data), size));
    }
    void restore(const std::string& name) { writeFile(m_common + name, m_packed[name]); }

    // A new level over the files as they are now (false when it cannot load).
    bool restartLevel()
    {
        m_game.reset();
        cApp::m_gameState->m_lastWorld = 0;
        cApp::m_gameState->m_lastMission = 0;
        m_game = std::make_unique<cGame>();
        if (!m_game->loadLevel()) {
            m_game.reset();
            return false;
        }
        m_game->setPaused(false);
        keepLoadedResources();
        return true;
    }

    // Every resource loaded so far but the documents stays for the next
    // inputs (the files read per input are documents), so that an input pays
    // for its own files only, not for the textures, fonts and sounds again.
    void keepLoadedResources()
    {
        Engine::iResourceManager::NameSet names;
        m_resources->getLoadedNames(names);
        for (const auto& name : names) {
            if (m_kept.count(name))
                continue;
            Engine::iResource* resource = m_resources->findResource(name);
            if (resource && resource->getType() != Engine::iResource::RT_XML) {
                resource->addRef();
                m_kept.insert(name);
            }
        }
    }

    cGame* game() { return m_game.get(); }
    void dropLevel() { m_game.reset(); }

    // A few frames of play and one drawn frame.
    void stepAndDraw(int frames = 3, float dt = 0.25f)
    {
        if (!m_game)
            return;
        for (int i = 0; i < frames; ++i)
            (void)m_game->update(dt);
        gfxRenderer* renderer = gfxRenderer::getInstance();
        if (renderer->beginScene()) {
            renderer->setProjection(Engine::cVector2(0, 0), Engine::cVector2(kWidth, kHeight));
            m_game->draw();
            renderer->endScene();
        }
    }

private:
    static std::string read(Engine::cFileManager& files, const std::string& name)
    {
        std::unique_ptr<Engine::iFile> file(files.open(Engine::cString(name.c_str())));
        if (!file)
            return std::string();
        std::string bytes(static_cast<size_t>(file->getSize()), '\0');
        if (!bytes.empty() && file->read(&bytes[0], bytes.size()) != bytes.size())
            bytes.clear();
        return bytes;
    }

    cHeadlessContext m_context;
    std::unique_ptr<Engine::cFileManager> m_files;
    std::unique_ptr<Engine::cResourceManager> m_resources;
    std::unique_ptr<Engine::cConstants> m_constants;
    std::unique_ptr<Engine::cGraphics> m_graphics;
    std::unique_ptr<cGame> m_game;
    std::string m_common;
    std::map<std::string, std::string> m_packed;
    std::set<Engine::cString> m_kept;
};

// One per program, never destroyed: the process ends with the fuzzer.
inline cLevelFuzz& level()
{
    static cLevelFuzz* instance = new cLevelFuzz();
    return *instance;
}

} // namespace fuzz
