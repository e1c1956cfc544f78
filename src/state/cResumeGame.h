#pragma once
// The file that resumes a level in progress, one per player profile:
// "<profiles folder><profile id>.save". It holds the version, the world
// number and the mission, then the blocks of the running level in this
// order: the level block, the statistic block (when the level has its
// statistic panel) and the tower-bar block. Files whose first value is 9999
// or less are of the old format without a version.

#include <cstdint>
#include <cstddef>
#include <string>

namespace Engine { class iFile; }

constexpr uint32_t kResumeFileVersion = 11200;
constexpr uint32_t kResumeOldFormatLimit = 9999;

// The version of the resume file read last (0 for an old-format file).
extern uint32_t g_resumeFileVersion;

// Lower-cased; empty without a current profile.
std::string getResumeGamePath();
// Writes the running level into "<path>.tmp" and moves it over the file;
// false (the old file kept) when no level runs or writing fails.
bool saveResumeGame();
// Reads the header and lets the level's blocks read theirs, then writes the
// file again in the current format. A file that ends early is damaged: it is
// deleted and false is answered.
bool loadResumeGame();
bool readResumeGameHeader(int32_t& worldNumber, int32_t& mission);
// What keeps the file's header from being read ("it is empty", ...), or
// empty when the header reads.
std::string resumeGameHeaderProblem();
bool hasResumeGame();
bool isResumeGameFor(const int32_t& worldNumber, const int32_t& mission);
// Removes the file and clears the application's prize-box flag.
void deleteResumeGame();
// A won mission's credit is saved together with this mark; until
// removeWonResumeGame clears it, every reader and writer of the file first
// deletes a file the mark finds, so a restart never replays a credited win.
void markResumeGameWon();
// Deletes the file, then clears the mark with a save.
void removeWonResumeGame();
// A block reader that found its block damaged says so; loadResumeGame then
// treats the file as damaged (deleted, false answered).
void markResumeBlockFailed();
// Reads exactly that many bytes or marks the file as failed.
bool readResumeBytes(Engine::iFile* file, void* buffer, size_t count);
