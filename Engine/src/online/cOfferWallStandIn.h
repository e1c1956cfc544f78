#pragma once
// A local stand-in for the offer-wall client: connected with an application
// id and a secret key, it presents the wall, answers point and spend
// requests and tells its observers through notices on the main-thread
// queue. The points live on the wall for the run. The bundle
// configuration's section "TapjoyStandIn" chooses the outcomes:
//
//   Balance      integer: points on the wall when it connects (default 0)
//   Points       integer, or a list taken one per presentation (the last
//                repeating): points earned while the wall is open (default 0)
//   PointsAnswer "answer" (default) or "error", or a list: how a points
//                request ends
//   Spend        "answer" (default) or "fail", or a list: how a spend ends
//
// The key and the secret are kept for the connection only and never logged.
// Main thread only.

#include "helpers/cStandInScript.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class cOfferWallStandIn {
public:
    enum class eNotice {
        Points,       // value: the points on the wall
        PointsError,
        Spent,        // value: the points taken off the wall
        SpendError,
        Earned,       // value: the points earned while the wall was open
        Closed,
    };
    using Observer = std::function<void(eNotice notice, int32_t value)>;

    // Connects; the newest instance is current().
    cOfferWallStandIn(const std::string& appId, const std::string& secretKey);
    ~cOfferWallStandIn();
    cOfferWallStandIn(const cOfferWallStandIn&) = delete;
    cOfferWallStandIn& operator=(const cOfferWallStandIn&) = delete;

    static cOfferWallStandIn* current();

    // Answers an id for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // Presents the wall; it closes again on the queue, the earned points
    // added. Nothing while it is on screen.
    void showOffers();
    // Answered by a Points notice, or a PointsError.
    void getPoints();
    // Answered by a Spent notice with the amount taken, or a SpendError
    // (also when the wall holds fewer points, or for an amount below 1).
    void spendPoints(int32_t amount);

    int32_t balance() const { return m_balance; }
    bool isShowing() const { return m_showing; }
    bool isConnected() const { return !m_appId.empty() && !m_secretKey.empty(); }

private:
    void post(std::function<void()> task);
    void notify(eNotice notice, int32_t value);

    std::string m_appId;
    std::string m_secretKey;
    int32_t m_balance = 0;
    bool m_showing = false;
    std::vector<int32_t> m_earnings;
    size_t m_nextEarning = 0;
    cStandInScript m_pointsAnswers;
    cStandInScript m_spends;
    std::map<int, Observer> m_observers;
    int m_nextObserver = 1;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace Engine
