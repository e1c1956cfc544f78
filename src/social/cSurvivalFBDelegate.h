#pragma once
// The Facebook component's own delegate: it hands the answers that matter
// to the friends tournament and tells its login listeners about every
// login answer. The Facebook implementation owns it once it is given to
// initFacebook.

#include "FacebookDelegate.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class cSurvivalFBDelegate : public iFacebookDelegate {
public:
    class iLoginResponseListener {
    public:
        virtual void onLoginResponse(int error, int loginState) = 0;
        virtual ~iLoginResponseListener() = default;
    };

    void onLogin(int error, int loginState, uint32_t word) override;
    void onLogout(int, int, uint32_t) override {}
    void onUserInfo(int error, const sFacebookUser& user, uint32_t word) override;
    void onAnyUserInfo(int, const sFacebookUser&, uint32_t) override {}
    void onUserFriends(int error, const std::vector<sFacebookUser>& friends, uint32_t word) override;
    void onGroupInfo(int, const sFacebookGroup&, uint32_t) override {}
    void onLikeChecked(int, bool, uint32_t) override {}
    void onFeedPosted(int, bool, uint32_t) override {}
    void onRequestSent(int, const std::string&, const std::string&, uint32_t) override {}
    void onInviteSent(int code, const std::string& data, const std::string& recipients, uint32_t word) override;
    void onAppFriendsRequestSent(int, const std::string&, uint32_t) override {}
    // 1 when the request was a gift: handed to the tournament, or held
    // until a tournament manager exists.
    int32_t onAppRequestReceived(int error, const std::string& senderId, const std::string& data,
                                 uint32_t word) override;
    void onAnyUsers(int, const std::vector<sFacebookUser>&, uint32_t) override {}

    virtual void addLoginResponseListener(iLoginResponseListener* listener);
    virtual void removeLoginResponseListener(iLoginResponseListener* listener);

    // The gifts (sender id, stars) read while no tournament manager existed.
    std::vector<std::pair<std::string, int32_t>> takeHeldGifts();

    // The stars of a gift's data: digits (at most nine) followed by "S"; 0 otherwise.
    static int32_t giftStars(const std::string& data);

private:
    std::set<iLoginResponseListener*> m_listeners;
    std::vector<std::pair<std::string, int32_t>> m_heldGifts;
};
