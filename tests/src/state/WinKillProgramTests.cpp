// A scripted win killed at the file changes between the last resume file of
// the mission and that file's removal: after a restart the win is either
// still to be played from the resume file with nothing of it credited, or
// credited once with no resume file left. Never both, never neither.

#include "src/ProgramRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <sstream>

namespace {

using namespace program_test;

struct sChange {
    long index = 0;
    std::string what, path;
};

// The "(II) file change N: WHAT PATH" lines of a traced run after the first
// line holding the marker.
std::vector<sChange> changesAfter(const std::string& log, const std::string& marker)
{
    std::vector<sChange> out;
    size_t at = log.find(marker);
    if (at == std::string::npos)
        return out;
    const std::string key = "(II) file change ";
    for (at = log.find(key, at); at != std::string::npos; at = log.find(key, at + 1)) {
        const size_t end = log.find('\n', at);
        std::istringstream line(log.substr(at + key.size(), end == std::string::npos ? std::string::npos
                                                                                      : end - at - key.size()));
        sChange change;
        char colon = 0;
        line >> change.index >> colon >> change.what >> change.path;
        out.push_back(change);
    }
    return out;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int32_t intValue(const std::map<std::string, std::string>& profile, const char* key)
{
    const auto it = profile.find(key);
    return it == profile.end() ? -1 : std::atoi(it->second.c_str());
}

// The first "money_finish" value of mission 0 in the pack's world 100: the
// stars of a first gold medal.
int32_t missionStars()
{
    const std::string missions =
        readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/game/missions/world_100.xml");
    const size_t key = missions.find("money_finish=\"");
    return key == std::string::npos ? -1 : std::atoi(missions.c_str() + key + std::strlen("money_finish=\""));
}

// The stars of the flawless-victory notice (kind 0) from the pack's list.
int32_t flawlessVictoryStars()
{
    const std::string notices =
        readWholeFile(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/common/notifications.xml");
    const size_t item = notices.find("<item kind=\"0\"");
    const size_t amount = item == std::string::npos ? item : notices.find("amount=\"", item);
    if (amount == std::string::npos || amount > notices.find('>', item))
        return 0;
    return std::atoi(notices.c_str() + amount + std::strlen("amount=\""));
}

class WinKillProgram : public ProgramTest {
protected:
    // A run of the win script on its own documents folder, with the extra environment.
    int runWin(const std::string& documents, const std::string& logName,
               const std::map<std::string, std::string>& env, std::string& log)
    {
        auto args = m_winArgs;
        args[1] = documents;   // baseArgs: "--documents", folder
        Program program(args, m_folders.root() + "/" + logName, env);
        EXPECT_TRUE(program.started());
        const int code = program.wait();
        log = program.log();
        return code;
    }

    std::vector<std::string> m_winArgs;
};

TEST_F(WinKillProgram, AWinKilledAtAnyFileChangeUpToItsResumeFilesRemovalIsCreditedOnce)
{
    writeProfile(m_folders.documents(), {dailyPackToday(), {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    const std::string pristine = m_folders.documents();
    const auto copyOf = [&](const std::string& name) {
        const std::string folder = m_folders.root() + "/" + name;
        fs::remove_all(folder);
        fs::copy(pristine, folder, fs::copy_options::recursive);
        return folder;
    };
    const int32_t before = intValue(storedProfile(pristine), "shop_money");
    m_winArgs = scriptedRunArgs("win_100_0.script");

    // The whole win, every file change numbered.
    const std::string traced = copyOf("traced");
    std::string log;
    ASSERT_EQ(runWin(traced, "traced.log", {{"BRICKGUARD_TRACE_FILE_CHANGES", "1"}}, log), 0) << log;
    const int32_t after = intValue(storedProfile(traced), "shop_money");
    // The win's own credit: the mission's stars and the gold medal's notice.
    const int32_t credit = missionStars() + flawlessVictoryStars();
    ASSERT_GT(credit, 0);
    ASSERT_GE(after - credit, before);
    const int32_t unwon = after - credit;
    // From the change after the last wave's resume file to the removal of that file.
    const std::vector<sChange> changes = changesAfter(log, "(II) cGame: wave 4 of 4");
    const auto written = std::find_if(changes.begin(), changes.end(), [](const sChange& c) {
        return c.what == "rename" && endsWith(c.path, "/profiles/00000001.save");
    });
    ASSERT_NE(written, changes.end()) << log;
    const auto removed = std::find_if(written, changes.end(), [](const sChange& c) {
        return c.what == "remove" && endsWith(c.path, "/profiles/00000001.save");
    });
    ASSERT_NE(removed, changes.end()) << log;
    const long first = written->index + 1, last = removed->index;
    ASSERT_LE(first, last);

    // Every change of a short window; a spread of at most 16 of a longer one
    // (4 in the instrumented build, whose programs run several times slower).
#ifdef BRICKGUARD_SANITIZED
    const long most = 4;
#else
    const long most = 16;
#endif
    std::vector<long> kills;
    const long span = last - first + 1;
    const long count = std::min<long>(span, most);
    for (long i = 0; i < count; ++i)
        kills.push_back(count == 1 ? first : first + i * (span - 1) / (count - 1));
    kills.erase(std::unique(kills.begin(), kills.end()), kills.end());

    const std::string restartScript = writeWholeFile(m_folders.root() + "/restart.script", "20 mission 100 0\n90 quit\n");
    std::mutex profileReader;
    const auto check = [&](long kill) -> std::string {
        std::ostringstream failure;
        const std::string folder = copyOf("kill" + std::to_string(kill));
        std::string killedLog;
        const int code = runWin(folder, "kill" + std::to_string(kill) + ".log",
                                {{"BRICKGUARD_KILL_AT_FILE_CHANGE", std::to_string(kill)}}, killedLog);
        if (code != -1)
            failure << "kill " << kill << ": the run was not killed (" << code << ")\n";

        auto args = baseArgs();
        args[1] = folder;
        args.insert(args.end(), {"--headless", "--device", "ipad", "--fixed-dt", "0.0166667", "--seed", "1",
                                 "--script", restartScript});
        Program restart(args, m_folders.root() + "/restart" + std::to_string(kill) + ".log");
        if (restart.wait() != 0)
            failure << "kill " << kill << ": the restart failed:\n" << restart.log();
        const std::string restartLog = restart.log();
        const bool resumed = restartLog.find("(II) cGame: wave 4 of 4") != std::string::npos;
        // The profile store reads through the engine's singletons: one reader at a time.
        std::map<std::string, std::string> profile;
        {
            const std::lock_guard<std::mutex> lock(profileReader);
            profile = storedProfile(folder);
        }
        const int32_t balance = intValue(profile, "shop_money");
        if (resumed && balance != unwon)
            failure << "kill " << kill << ": the win resumes from its file, yet " << balance - unwon
                    << " stars of it are credited\n";
        if (!resumed && (balance != after || intValue(profile, "world_100_mission_0_state") != 4))
            failure << "kill " << kill << ": no win to resume, and the balance is " << balance << " instead of "
                    << after << "\n";
        return failure.str();
    };
    // Four runs at a time.
    for (size_t at = 0; at < kills.size(); at += 4) {
        std::vector<std::future<std::string>> runs;
        for (size_t i = at; i < std::min(kills.size(), at + 4); ++i)
            runs.push_back(std::async(std::launch::async, check, kills[i]));
        for (auto& run : runs) {
            const std::string failure = run.get();
            EXPECT_TRUE(failure.empty()) << failure;
        }
    }
}

} // namespace
