#include "Platform.h"

#include <utility>
#include <vector>

namespace Platform {

namespace {

struct sObserver {
    int id;
    AppEventObserver observer;
};

// Never destroyed: observers held by other statics leave at exit, after a
// function-local list would already be gone.
std::vector<sObserver>& observers()
{
    static auto* list = new std::vector<sObserver>();
    return *list;
}

int s_nextId = 0;

} // namespace

int addAppEventObserver(AppEventObserver observer)
{
    observers().push_back({++s_nextId, std::move(observer)});
    return s_nextId;
}

void removeAppEventObserver(int id)
{
    auto& list = observers();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->id == id) {
            list.erase(it);
            return;
        }
    }
}

void notifyAppEvent(eAppEvent event)
{
    // An observer may remove itself (or others) while it is told.
    std::vector<int> ids;
    for (const sObserver& entry : observers())
        ids.push_back(entry.id);
    for (int id : ids) {
        for (const sObserver& entry : observers()) {
            if (entry.id == id) {
                AppEventObserver observer = entry.observer;
                observer(event);
                break;
            }
        }
    }
}

} // namespace Platform
