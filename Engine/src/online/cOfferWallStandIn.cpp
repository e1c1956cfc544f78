/*
 * Plays an offer wall inside the process: the constructor takes the starting balance, the earnings
 * and the scripted outcomes from the bundle configuration. A request settles its scripted outcome
 * at the moment of the call, while the balance changes and the notices go out in a task that post
 * puts on the main-thread queue. The observers share one notify, which tolerates changes to their
 * list while it runs.
 */
#include "online/cOfferWallStandIn.h"

#include "Platform.h"

#include <limits>

namespace Engine {

namespace {

cOfferWallStandIn* s_current = nullptr;

const char* const kSection = "TapjoyStandIn";

// A non-negative 32-bit count of the configuration; 0 for anything else.
int32_t pointsValue(const Platform::cPlistValue& value)
{
    if (value.type() != Platform::cPlistValue::Integer) {
        if (!value.isNone())
            Platform::log("(WW) [%s] points must be integers; 0 used", kSection);
        return 0;
    }
    const int64_t points = value.asInt();
    // The range is checked in 64 bits before narrowing: 3000000000 gives 0 here, where a bare cast
    // would typically give -1294967296.
    if (points < 0 || points > std::numeric_limits<int32_t>::max()) {
        Platform::log("(WW) [%s] points out of range; 0 used", kSection);
        return 0;
    }
    return static_cast<int32_t>(points);
}

} // namespace

cOfferWallStandIn::cOfferWallStandIn(const std::string& appId, const std::string& secretKey)
    : m_appId(appId), m_secretKey(secretKey),
      m_pointsAnswers(kSection, "PointsAnswer", {"answer", "error"}, "answer"),
      m_spends(kSection, "Spend", {"answer", "fail"}, "answer")
{
    s_current = this;
    const Platform::cPlistValue& section = Platform::getBundlePropertyList("config")[kSection];
    m_balance = pointsValue(section["Balance"]);
    const Platform::cPlistValue& points = section["Points"];
    if (points.type() == Platform::cPlistValue::Array) {
        // A bad item becomes 0 but keeps its place, so the later presentations still get their own
        // entries.
        for (const Platform::cPlistValue& item : points.items())
            m_earnings.push_back(pointsValue(item));
    } else if (!points.isNone()) {
        m_earnings.push_back(pointsValue(points));
    }
    Platform::log("(II) [Tapjoy] connected (%d points on the wall)", static_cast<int>(m_balance));
}

cOfferWallStandIn::~cOfferWallStandIn()
{
    // An older instance destroyed after a newer one was built must not clear the newer one's
    // registration.
    if (s_current == this)
        s_current = nullptr;
}

cOfferWallStandIn* cOfferWallStandIn::current()
{
    return s_current;
}

int cOfferWallStandIn::addObserver(Observer observer)
{
    const int id = m_nextObserver++;
    m_observers[id] = std::move(observer);
    return id;
}

void cOfferWallStandIn::removeObserver(int id)
{
    m_observers.erase(id);
}

void cOfferWallStandIn::post(std::function<void()> task)
{
    // The task holds only a weak reference to m_alive, which goes away with the object. A task
    // that runs after the destructor therefore does nothing, and the callers may capture this.
    std::weak_ptr<int> token = m_alive;
    Platform::postToMainThread([token, task] {
        if (!token.expired())
            task();
    });
}

void cOfferWallStandIn::notify(eNotice notice, int32_t value)
{
    // An observer may remove itself (or another) while being told.
    const std::map<int, Observer> observers = m_observers;
    // The copy keeps the running function alive even if it removes itself. The look-up in the live
    // map skips observers removed earlier in the round; those added meanwhile wait for the next
    // notice.
    for (const auto& entry : observers)
        if (m_observers.count(entry.first) && entry.second)
            entry.second(notice, value);
}

void cOfferWallStandIn::showOffers()
{
    if (m_showing)
        return;
    m_showing = true;
    Platform::log("(II) [Tapjoy] offer wall presented");
    int32_t earned = 0;
    if (!m_earnings.empty()) {
        earned = m_earnings[m_nextEarning];
        // The index stops at the last entry: with 10 and 20 configured, the presentations earn 10,
        // 20, 20 and so on.
        if (m_nextEarning + 1 < m_earnings.size())
            ++m_nextEarning;
    }
    post([this, earned] {
        // Cleared before the notices, so an observer told of Closed can present the wall again at
        // once.
        m_showing = false;
        if (earned > 0) {
            // Added in 64 bits and capped: 2147483600 plus 100 gives 2147483647 instead of
            // overflowing.
            const int64_t sum = static_cast<int64_t>(m_balance) + earned;
            m_balance = sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                   : static_cast<int32_t>(sum);
            Platform::log("(II) [Tapjoy] %d points earned on the wall", static_cast<int>(earned));
            notify(eNotice::Earned, earned);
        }
        Platform::log("(II) [Tapjoy] offer wall closed");
        notify(eNotice::Closed, 0);
    });
}

void cOfferWallStandIn::getPoints()
{
    const bool fails = m_pointsAnswers.next() == "error";
    post([this, fails] {
        if (fails)
            notify(eNotice::PointsError, 0);
        else
            notify(eNotice::Points, m_balance);
    });
}

void cOfferWallStandIn::spendPoints(int32_t amount)
{
    const bool fails = m_spends.next() == "fail";
    post([this, fails, amount] {
        // The amount is compared with the balance when the task runs, not at the request: with 10
        // points and two queued spends of 6, the first leaves 4 and the second is refused.
        if (fails || amount < 1 || amount > m_balance) {
            Platform::log("(II) [Tapjoy] spending %d points refused", static_cast<int>(amount));
            notify(eNotice::SpendError, 0);
            return;
        }
        m_balance -= amount;
        Platform::log("(II) [Tapjoy] %d points spent, %d left", static_cast<int>(amount), static_cast<int>(m_balance));
        notify(eNotice::Spent, amount);
    });
}

} // namespace Engine
