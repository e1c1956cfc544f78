/*
 * Stores a running level in a file of the current profile and brings it back. Saving writes the
 * header and the level's blocks to a temporary file and moves it over the old one only when every
 * write was complete; loading reads the same blocks in the same order. Two signs of failure are
 * combined on loading: cCheckedFile notices short reads, and a shared flag lets block readers
 * report bad content. A mark in the game state tells that a win was already credited, and saving,
 * loading and the queries for a resumable level drop such a file first.
 */
#include "cResumeGame.h"

#include "Platform.h"
#include "shell/cApp.h"
#include "cGameState.h"
#include "cProfile.h"
#include "game/cGame.h"
#include "game/world/cWorld.h"
#include "iFile.h"
#include "iFileManager.h"

#include <exception>
#include <memory>

uint32_t g_resumeFileVersion = 0;

namespace {
// Shared with the block readers through markResumeBlockFailed and readResumeBytes; it has a
// meaning only while loadResumeGame runs, which clears it before and after the blocks.
bool g_blockFailed = false;
}

void markResumeBlockFailed()
{
    g_blockFailed = true;
}

// A null file counts as a failure. After false the buffer may be partly filled and should not be
// used.
bool readResumeBytes(Engine::iFile* file, void* buffer, size_t count)
{
    if (file && file->read(buffer, count) == count)
        return true;
    g_blockFailed = true;
    return false;
}

namespace {

// Hands every call to the file and remembers whether a read or a write came
// up short, so that the block readers and writers need no checks of their own.
class cCheckedFile : public Engine::iFile {
public:
    // Only borrows the file, which has to outlive every call made through this object.
    explicit cCheckedFile(Engine::iFile& file) : m_file(file) {}

    uint32_t getSize() override { return m_file.getSize(); }
    int64_t seek(int64_t offset, int origin) override { return m_file.seek(offset, origin); }
    // The short mark is never taken back, so one incomplete read condemns the whole pass even if
    // later reads succeed.
    size_t read(void* buffer, size_t count) override
    {
        const size_t n = m_file.read(buffer, count);
        if (n != count)
            m_short = true;
        return n;
    }
    size_t write(const void* data, size_t count) override
    {
        const size_t n = m_file.write(data, count);
        if (n != count)
            m_short = true;
        return n;
    }
    void close() override { m_file.close(); }
    bool isEncrypted() override { return m_file.isEncrypted(); }

    bool isShort() const { return m_short; }

private:
    Engine::iFile& m_file;
    bool m_short = false;
};

// Copies raw bytes, so T must be a plain value type, and the file has the byte order of the
// machine.
template <class T>
bool readValue(Engine::iFile& file, T& value)
{
    return file.read(&value, sizeof value) == sizeof value;
}

// The result is not looked at here; a short write is noticed only when the file is a cCheckedFile.
template <class T>
void writeValue(Engine::iFile& file, const T& value)
{
    file.write(&value, sizeof value);
}

// Null covers a missing file manager, path or file as well as a failed opening. The caller owns
// the result.
std::unique_ptr<Engine::iFile> openForReading(const std::string& path)
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || path.empty() || !files->exists(path))
        return nullptr;
    try {
        return std::unique_ptr<Engine::iFile>(files->open(path));
    } catch (const std::string& error) {
        Platform::log("(EE) Resume file '%s' can't be opened: %.300s", path.c_str(), error.c_str());
    } catch (const char* error) {
        Platform::log("(EE) Resume file '%s' can't be opened: %.300s", path.c_str(), error ? error : "");
    }
    return nullptr;
}

// The header: version (new format), world number, mission.
bool readHeader(Engine::iFile& file, uint32_t& version, int32_t& worldNumber, int32_t& mission)
{
    uint32_t first = 0;
    if (!readValue(file, first))
        return false;
    // The first value decides the format: 11200 is a version and the world number follows, while 3
    // is the world number of an old file, whose version is given as 0.
    if (first > kResumeOldFormatLimit) {
        version = first;
        if (!readValue(file, worldNumber))
            return false;
    } else {
        version = 0;
        worldNumber = static_cast<int32_t>(first);
    }
    return readValue(file, mission);
}

// Used for clean-up, where a failed deletion must not replace the result the caller is about to
// return.
void removeQuietly(Engine::iFileManager& files, const std::string& name)
{
    try {
        files.remove(name);
    } catch (...) {
    }
}

// Set in the save that credits a won mission: the resume file, if one is
// still there, belongs to a win that was credited already.
const char* const kWonMark = "resume_game_won";

bool wonMarkSet()
{
    return cApp::m_gameState && cGameState::getInt(kWonMark, 0) != 0;
}

// Clears the mark on the disk too, before any new resume file can be written.
void clearWonMark()
{
    // The save makes the change last; without it a restart would find the old mark and delete a
    // newer resume file.
    cGameState::setInt(kWonMark, 0);
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

// A file left by a credited win is removed instead of being resumed.
void dropWonResumeGame()
{
    if (!wonMarkSet())
        return;
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    const std::string path = getResumeGamePath();
    if (files && !path.empty() && files->exists(path)) {
        Platform::log("(WW) Resume file '%s' is of a mission that was won and credited; it is deleted.",
                      path.c_str());
        removeQuietly(*files, path);
    }
    cApp::m_prizeBoxFlag = false;
    // Cleared after the deletion: if the program stops between the two, the mark is still there
    // and the next call repeats the work.
    clearWonMark();
}

} // namespace

// Does not save by itself, because the mark has to reach the disk in the same save as the
// mission's credit.
void markResumeGameWon()
{
    cGameState::setInt(kWonMark, 1);
}

void removeWonResumeGame()
{
    // The file goes first, so that an interruption leaves the mark behind rather than a credited
    // win that could be resumed.
    deleteResumeGame();
    if (wonMarkSet())
        clearWonMark();
}

std::string getResumeGamePath()
{
    Engine::cProfile* profile = Engine::cProfile::m_this;
    if (!profile)
        return std::string();
    Engine::cString path;
    try {
        path = Engine::cProfile::getProfilesPath() + profile->getCurrentProfileId() + ".save";
    } catch (const char*) {
        return std::string();
    }
    // The whole path is lowered, folder included: "Profiles/" and id "AB1" give
    // "profiles/ab1.save".
    path.toLower();
    return path;
}

bool saveResumeGame()
{
    cGame* game = cGame::get();
    if (!game) {
        Platform::log("cGame::get() == nullptr");
        return false;
    }
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    const std::string path = getResumeGamePath();
    if (!files || path.empty()) {
        Platform::log("(EE) Resume file not written: there is no file manager or profile.");
        return false;
    }
    const cGameState* state = cApp::m_gameState;
    const int32_t lastWorld = state ? state->m_lastWorld : 0;
    const int32_t worldNumber = static_cast<int32_t>(cWorld::getWorldNumber(lastWorld));
    const int32_t mission = state ? state->m_lastMission : 0;

    // Has to come before the new file is written; with the mark still set, the next reader would
    // take the new file for the credited one and delete it.
    dropWonResumeGame();
    const std::string temp = path + ".tmp";
    bool written = false;
    try {
        std::unique_ptr<Engine::iFile> raw(files->create(temp, true));
        if (raw) {
            cCheckedFile file(*raw);
            writeValue(file, kResumeFileVersion);
            writeValue(file, worldNumber);
            writeValue(file, mission);
            // The blocks carry no directory here, so this order and the two conditions below must
            // match those in loadResumeGame.
            game->save(&file);
            if (game->m_statistic)
                game->m_statistic->save(&file);
            if (game->m_towersBar)
                game->m_towersBar->save(&file);
            // Closed before the verdict and the move, so that the file is finished when it takes
            // the old one's place.
            file.close();
            written = !file.isShort();
        }
    } catch (const std::string& error) {
        Platform::log("(EE) Resume file '%s' can't be written: %.300s", temp.c_str(), error.c_str());
    } catch (const char* error) {
        Platform::log("(EE) Resume file '%s' can't be written: %.300s", temp.c_str(), error ? error : "");
    } catch (const std::exception& error) {
        Platform::log("(EE) Resume file '%s' can't be written: %.300s", temp.c_str(), error.what());
    }
    // Reached alike for a file that was not created, an exception and a short write; the half-made
    // temporary file is removed.
    if (!written) {
        Platform::log("(EE) Resume file '%s' was not written; the previous one is kept.", path.c_str());
        removeQuietly(*files, temp);
        return false;
    }
    try {
        files->move(files->getCommonPath() + temp, path);
    } catch (const std::string& error) {
        Platform::log("(EE) Resume file '%s' can't replace the previous one: %.300s", path.c_str(), error.c_str());
        removeQuietly(*files, temp);
        return false;
    }
    return true;
}

bool loadResumeGame()
{
    dropWonResumeGame();
    const std::string path = getResumeGamePath();
    std::unique_ptr<Engine::iFile> raw = openForReading(path);
    if (!raw)
        return false;
    cGame* game = cGame::get();
    if (!game) {
        Platform::log("cGame::get() == nullptr");
        // No running game is not damage, so the file stays for a later attempt.
        return false;
    }
    cCheckedFile file(*raw);
    uint32_t version = 0;
    int32_t worldNumber = 0;
    int32_t mission = 0;
    bool whole = readHeader(file, version, worldNumber, mission);
    // Drops a failure left by block reads made outside this function.
    g_blockFailed = false;
    if (whole) {
        // Set before the blocks load, so that their readers can tell which format they are given.
        g_resumeFileVersion = version;
        game->load(&file);
        if (game->m_statistic)
            game->m_statistic->load(&file);
        if (game->m_towersBar)
            game->m_towersBar->load(&file);
        whole = !file.isShort() && !g_blockFailed;
    }
    g_blockFailed = false;
    file.close();
    // Releases the file before it is deleted or replaced below. The wrapper still refers to it, so
    // only its short mark may be used from here on.
    raw.reset();
    // The blocks were read straight into the level's objects, so after false they may already hold
    // part of the file's data.
    if (!whole) {
        Platform::log("(EE) Resume file '%s' ends early or holds a damaged block; it has been deleted.", path.c_str());
        if (Engine::iFileManager* files = Engine::iFileManager::m_this)
            removeQuietly(*files, path);
        return false;
    }
    // Brings an old-format file to version 11200. Its result is ignored: the level is loaded even
    // if the rewriting fails.
    saveResumeGame();
    return true;
}

bool readResumeGameHeader(int32_t& worldNumber, int32_t& mission)
{
    dropWonResumeGame();
    std::unique_ptr<Engine::iFile> file = openForReading(getResumeGamePath());
    if (!file)
        return false;
    uint32_t version = 0;
    // Read into locals first, so the caller's values stay as they were when the header is
    // incomplete.
    int32_t world = 0;
    int32_t number = 0;
    if (!readHeader(*file, version, world, number))
        return false;
    g_resumeFileVersion = version;
    worldNumber = world;
    mission = number;
    return true;
}

// Only diagnoses: it neither drops a credited file nor changes g_resumeFileVersion. A new-format
// file of 6 bytes yields its version but not the world number, and is reported as ending inside
// the header.
std::string resumeGameHeaderProblem()
{
    std::unique_ptr<Engine::iFile> file = openForReading(getResumeGamePath());
    if (!file)
        return "it cannot be opened";
    const uint32_t size = file->getSize();
    if (size == 0)
        return "it is empty";
    uint32_t version = 0;
    int32_t world = 0;
    int32_t number = 0;
    if (!readHeader(*file, version, world, number))
        return "it is damaged: its " + std::to_string(size) + " bytes end inside the header";
    return std::string();
}

// Tells only that the file exists; its header may still prove unreadable.
bool hasResumeGame()
{
    dropWonResumeGame();
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    const std::string path = getResumeGamePath();
    return files && !path.empty() && files->exists(path);
}

// Reads the header from the disk on each call, and so also updates g_resumeFileVersion when that
// succeeds.
bool isResumeGameFor(const int32_t& worldNumber, const int32_t& mission)
{
    int32_t world = 0;
    int32_t number = 0;
    return readResumeGameHeader(world, number) && world == worldNumber && number == mission;
}

void deleteResumeGame()
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    const std::string path = getResumeGamePath();
    if (files && !path.empty())
        removeQuietly(*files, path);
    // Cleared even when there was no file or profile.
    cApp::m_prizeBoxFlag = false;
}
