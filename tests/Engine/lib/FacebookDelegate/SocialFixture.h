/*
 * Runs the Facebook component against property lists written into temporary folders and lets a
 * test look at it from two sides. A test calls start, or configure followed by initFacebook with
 * its own delegate, then uses the component and calls drain to deliver the queued answers. What
 * the delegate hears ends up as text in events, while requests and logText read back what was
 * sent. The lists must be written before the component is initialised. The recorder writes into
 * the fixture's own list, so the component is released before that list goes away.
 */
#pragma once
// The Facebook component over its stand-in, inside temporary folders: the
// bundle's property lists are written by the test, the engine's network
// answer is switched by it, and every answer of the component's own
// delegate is recorded as a line of text.

#include "FacebookDelegate.h"
#include "iEngine.h"
#include "Platform.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace socialtest {

class NetworkSwitch : public Engine::iEngine {
public:
    void* getWindow() const override { return nullptr; }
    bool isNetworkAvailable() override { return up; }
    // The fixture's constructor attaches this to the engine's offline signal. The argument is
    // ignored; only the number of signals matters.
    void onOffline(void*) { ++offline; }
    bool up = true;
    int offline = 0;
};

// Lines such as "login 0 2 7"; the owner keeps the list, the implementation the recorder.
class Recorder : public iFacebookDelegate {
public:
    // Keeps a reference to the list, which must therefore outlive the recorder.
    explicit Recorder(std::vector<std::string>& out) : m_out(out) {}
    void onLogin(int e, int s, uint32_t w) override { add("login", e, s, w); }
    void onLogout(int e, int s, uint32_t w) override { add("logout", e, s, w); }
    void onUserInfo(int e, const sFacebookUser& u, uint32_t w) override { add("user " + u.id + " " + u.name, e, w); }
    void onAnyUserInfo(int e, const sFacebookUser& u, uint32_t w) override { add("any " + u.id, e, w); }
    void onUserFriends(int e, const std::vector<sFacebookUser>& f, uint32_t w) override
    {
        add("friends " + ids(f), e, w);
    }
    // The like count stands between the error and the word, as in "group 900 0 1250 3".
    void onGroupInfo(int e, const sFacebookGroup& g, uint32_t w) override { add("group " + g.id, e, g.likes, w); }
    void onLikeChecked(int e, bool liked, uint32_t w) override { add("like", e, liked, w); }
    void onFeedPosted(int c, bool posted, uint32_t w) override { add("feed", c, posted, w); }
    void onRequestSent(int c, const std::string& d, const std::string& r, uint32_t w) override
    {
        add("request " + d + " " + r, c, w);
    }
    void onInviteSent(int c, const std::string& d, const std::string& r, uint32_t w) override
    {
        add("invite " + d + " " + r, c, w);
    }
    void onAppFriendsRequestSent(int c, const std::string& r, uint32_t w) override { add("appfriends " + r, c, w); }
    int32_t onAppRequestReceived(int e, const std::string& s, const std::string& d, uint32_t w) override
    {
        add("apprequest " + s + " " + d, e, w);
        return 0;
    }
    void onAnyUsers(int e, const std::vector<sFacebookUser>& u, uint32_t w) override { add("anyusers " + ids(u), e, w); }

    // Joins ids with commas and no spaces, such as "21,22". An empty list gives an empty string,
    // which is why a failed read shows two spaces in "friends  1 2".
    static std::string ids(const std::vector<sFacebookUser>& users)
    {
        std::string out;
        for (const sFacebookUser& user : users)
            out += (out.empty() ? "" : ",") + user.id;
        return out;
    }

private:
    // Appends the numbers in argument order, each after one space. The cast to long long makes
    // flags and integers of different widths print alike, so true becomes 1.
    template <class... T>
    void add(const std::string& what, T... values)
    {
        std::ostringstream line;
        line << what;
        ((line << ' ' << static_cast<long long>(values)), ...);
        m_out.push_back(line.str());
    }
    std::vector<std::string>& m_out;
};

// The bundle's stand-in people: the player, two friends who play, one who does not.
inline const char* const kPeople =
    "<key>Me</key><dict><key>Id</key><integer>11</integer><key>Name</key><string>Robin</string></dict>"
    "<key>Friends</key><array>"
    "<dict><key>Id</key><integer>21</integer><key>Name</key><string>Ada</string><key>AppUser</key><true/></dict>"
    "<dict><key>Id</key><string>22</string><key>Name</key><string>Ben</string><key>AppUser</key><true/></dict>"
    "<dict><key>Id</key><integer>23</integer><key>Name</key><string>Dan</string><key>AppUser</key><false/></dict>"
    "</array>"
    "<key>Group</key><dict><key>Id</key><integer>900</integer><key>Name</key><string>Brick Guard</string>"
    "<key>Likes</key><integer>1250</integer></dict>";

// The group id matches the Group entry of kPeople, so reads of the game's page find 900. The ids
// are integers on purpose, as the component has to turn them into text.
inline const char* const kInfo =
    "<key>FacebookAppID</key><integer>100</integer>"
    "<key>FacebookDisplayName</key><string>Brick Guard</string>"
    "<key>FacebookGameGroupID</key><integer>900</integer>"
    "<key>FacebookDefaultLinkURL</key><string>http://localhost/link</string>"
    "<key>FacebookDefaultPictureURL</key><string>http://localhost/pic.png</string>";

class SocialFixture : public ::testing::Test {
protected:
    SocialFixture()
    {
        // Drops tasks an earlier test may have left, since the queue is shared by the whole
        // process.
        Platform::clearMainThreadTasks();
        engine.m_offlineSignal.attach(&engine, &NetworkSwitch::onOffline);
    }
    ~SocialFixture() override
    {
        // Must come before the members are destroyed, because the recorder still refers to events.
        // Clearing the queue afterwards removes answers that were on their way to the released
        // component.
        releaseFacebook();
        Platform::clearMainThreadTasks();
    }

    // The stand-in's section (after the people) and the information list.
    void configure(const std::string& standIn, const std::string& info = kInfo)
    {
        // The people come first and the test's own keys follow inside the same dictionary, so a
        // test adds settings such as Login or Fail without repeating the people.
        folders.writeBundlePlist("config",
                                 std::string("<key>SocialStandIn</key><dict>") + kPeople + standIn + "</dict>");
        folders.writeBundlePlist("Info", info);
        Platform::reloadBundlePropertyLists();
    }
    cFacebookComponent* start(const std::string& standIn)
    {
        configure(standIn);
        return initFacebook(new Recorder(events));
    }
    static void drain()
    {
        // A task may queue another one, so rounds are run until one finds nothing to do. The limit
        // of 20 keeps a chain that keeps queueing itself from hanging the test.
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }
    // The requests the stand-in received: "METHOD path", in order.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        std::istringstream lines(readWholeFile(folders.documents() + "/outbox/social.log"));
        for (std::string line; std::getline(lines, line);) {
            // Takes the text between the key's opening quote and the next quote, so
            // "path":"me/likes/" gives me/likes/. A line without the key gives an empty string.
            const auto field = [&line](const char* name) {
                const std::string key = std::string("\"") + name + "\":\"";
                const size_t at = line.find(key);
                if (at == std::string::npos)
                    return std::string();
                const size_t start = at + key.size();
                return line.substr(start, line.find('"', start) - start);
            };
            out.push_back(field("method") + " " + field("path"));
        }
        return out;
    }
    std::string logText() const { return readWholeFile(folders.documents() + "/outbox/social.log"); }

    TempFolders folders;
    NetworkSwitch engine;
    LogCapture log;
    std::vector<std::string> events;
};

} // namespace socialtest
