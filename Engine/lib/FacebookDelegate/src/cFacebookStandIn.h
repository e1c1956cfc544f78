#pragma once
// A local stand-in for the Facebook client. The bundle configuration's
// section "SocialStandIn" describes the people and chooses every outcome:
//
//   Session        "none" (default) or "cached": a session kept from before
//   Login          "open" (default), "error" or "closed": how a login ends
//   Me             dictionary Id, Name, Email, Picture: the player
//   Friends        array of such dictionaries, each with AppUser (bool)
//   Group          dictionary Id, Name, Link, Likes (integer), Picture
//   Likes          array of page ids the player likes
//   LikeOnOpen     bool: a page opened through the stand-in becomes liked
//   ShareDialog    "unavailable", "posted", "cancelled" (default) or "error"
//   FeedDialog     "posted", "closed" (default), "no_url" or "error"
//   RequestDialog  "sent", "closed" (default) or "error"
//   AppRequests    array of dictionaries Id, From (a sender id), Data
//   Fail           array of read names answering an error: "user",
//                  "friends", "group", "likes", "fql", "apprequests"
//
// Ids may be texts or numbers. Answers are JSON texts and dialog result
// URLs, delivered on the main-thread queue. Every request is appended as
// one JSON line (method, path, parameters) to "outbox/social.log" of the
// documents folder; deleted app requests are remembered in the documents
// folder, so each comes once across runs.

#include "Platform.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class cFacebookStandIn {
public:
    using Params = std::map<std::string, std::string>;

    struct sGraphAnswer {
        bool failed = false;
        std::string error;
        std::string body;   // JSON
    };
    using GraphDone = std::function<void(const sGraphAnswer&)>;

    enum class eSession { Open, Error, Closed };
    using SessionDone = std::function<void(eSession result, const std::string& error)>;

    struct sDialogAnswer {
        bool completed = false;
        std::string url;
        std::string error;
    };
    using DialogDone = std::function<void(const sDialogAnswer&)>;
    using ShareDone = std::function<void(bool posted, const std::string& error)>;

    static const char* const kLogName;       // "outbox/social.log"
    static const char* const kDeletedName;   // "social_deleted_requests.txt"

    explicit cFacebookStandIn(const Platform::cPlistValue& section);
    ~cFacebookStandIn();
    cFacebookStandIn(const cFacebookStandIn&) = delete;
    cFacebookStandIn& operator=(const cFacebookStandIn&) = delete;

    // A session kept from an earlier run, usable without a login view.
    bool hasCachedSession() const { return m_cached; }
    bool isOpen() const { return m_open; }
    void reopenCached();
    void openSession(SessionDone done);
    void closeSession(bool clearToken);

    void graph(const std::string& method, const std::string& path, const Params& params, GraphDone done);
    // False when the system dialog cannot be shown; done is then never called.
    bool presentShareDialog(const std::string& text, const std::string& url, ShareDone done);
    void presentDialog(const std::string& name, const Params& params, DialogDone done);
    void openProfile(const std::string& id);

private:
    struct sPerson {
        std::string id, name, email, picture;
        bool appUser = false;
    };
    struct sRequest {
        std::string id, from, data;
        bool hasData = false;
    };

    void record(const std::string& method, const std::string& path, const Params& params) const;
    void deliver(std::function<void()> task);
    sGraphAnswer answerGet(const std::string& path, const Params& params) const;
    sGraphAnswer answerFql(const std::string& query) const;
    const sPerson* findPerson(const std::string& id) const;
    void forgetRequest(const std::string& id);

    bool m_cached = false;
    bool m_open = false;
    std::string m_login, m_share, m_feed, m_requestDialog;
    sPerson m_me;
    std::vector<sPerson> m_friends;
    sPerson m_group;
    std::string m_groupLink;
    int64_t m_groupLikes = 0;
    std::set<std::string> m_likes;
    bool m_likeOnOpen = false;
    std::vector<sRequest> m_requests;
    std::set<std::string> m_fail;
    std::set<std::string> m_deleted;
    int m_serial = 0;
    std::shared_ptr<char> m_alive;
};
