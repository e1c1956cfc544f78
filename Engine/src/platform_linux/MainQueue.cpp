/*
 * Runs work on the main thread: first the tasks posted from any thread, then the timers that are
 * due. runMainThreadTasks drives both and has to be called repeatedly, since nothing here runs by
 * itself. The mutex guards only the task queue; the timer list has no lock.
 */
#include "Platform.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

struct sTimer {
    int id = 0;
    uint32_t dueMs = 0;
    uint32_t intervalMs = 0;
    bool repeating = false;
    Platform::MainTask task;
};

std::mutex& queueMutex()
{
    static std::mutex m;
    return m;
}

std::deque<Platform::MainTask>& tasks()
{
    static std::deque<Platform::MainTask> q;
    return q;
}

// Timers live on the main thread only.
std::vector<sTimer>& timers()
{
    static std::vector<sTimer> t;
    return t;
}
int s_nextTimerId = 1;

// Wrap-safe: true when now has reached due on the 32-bit clock.
bool reached(uint32_t now, uint32_t due)
{
    // With now 4294967290 and due 5 the signed difference is -11, so not yet reached. This holds
    // for spans below 2^31 ms.
    return static_cast<int32_t>(now - due) >= 0;
}

} // namespace

namespace Platform {

void postToMainThread(MainTask task)
{
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(queueMutex());
    tasks().push_back(std::move(task));
}

int runMainThreadTasks()
{
    std::deque<MainTask> ready;
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        // Taking the whole queue lets the tasks run without the lock, so they may post again; what
        // they post waits for the next call.
        ready.swap(tasks());
    }
    int ran = 0;
    for (auto& task : ready) {
        task();
        ++ran;
    }

    const uint32_t now = getClockMilliseconds();
    std::vector<int> due;
    for (const auto& timer : timers())
        if (reached(now, timer.dueMs))
            due.push_back(timer.id);
    for (int id : due) {
        // A timer task may add or cancel timers: look the timer up again each time.
        auto& all = timers();
        auto it = std::find_if(all.begin(), all.end(), [id](const sTimer& t) { return t.id == id; });
        if (it == all.end())
            continue;
        // A copy, because the task may cancel its own timer or grow the list while it runs.
        MainTask task = it->task;
        // Counted from now, so missed rounds are not made up: interval 100, due 1000, run at 1350
        // gives 1450.
        if (it->repeating)
            it->dueMs = now + std::max<uint32_t>(it->intervalMs, 1);
        else
            all.erase(it);
        task();
        ++ran;
    }
    return ran;
}

int addRunLoopTimer(uint32_t intervalMs, bool repeating, MainTask task)
{
    if (!task)
        return 0;
    // Ids start at 1, which leaves 0 to mean that no timer was added.
    const int id = s_nextTimerId++;
    timers().push_back(sTimer{id, getClockMilliseconds() + intervalMs, intervalMs, repeating, std::move(task)});
    return id;
}

void cancelRunLoopTimer(int id)
{
    auto& all = timers();
    all.erase(std::remove_if(all.begin(), all.end(), [id](const sTimer& t) { return t.id == id; }), all.end());
}

void clearMainThreadTasks()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex());
        tasks().clear();
    }
    timers().clear();
}

} // namespace Platform
