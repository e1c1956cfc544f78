#pragma once
// The social buttons of the menus: a Twitter button (log in, or tweet the
// game's link, showing the tweet count), a Facebook button (the Facebook
// state and the page's likes, a click starts liking the page) and a mail
// button that opens the composer with its mail text table. The screens
// that host them act on their ids as well.

#include "system/buttons/guiButtonEx.h"
#include "system/buttons/guiCheckBox.h"

#include <string>

class cTwitterButton : public guiCheckBox {
public:
    // Becomes the current Twitter button; the child's "message" gives the
    // link ("url") and the translated tweet body ("body").
    cTwitterButton(int id, const Engine::iXML* parent, const char* tag);
    ~cTwitterButton() override;
    // A completed click: tweet when the shown group is not 0, else log in.
    int onClick(bool down) override;
    void load(const Engine::iXML* element) override;

    // Group 1 with the tweet count while logged in, else group 0.
    static void refresh();
    // True while the profile's "is_twitted" is 0.
    static bool isTweetRewardAvailable();
    static cTwitterButton* current() { return s_current; }

    const std::string& url() const { return m_url; }
    const std::string& body() const { return m_body; }

private:
    void loadMessage(const Engine::iXML* element);

    static cTwitterButton* s_current;
    std::string m_url;
    std::string m_body;
};

class cFacebookButton : public guiButtonEx {
public:
    cFacebookButton(int id, const Engine::iXML* parent, const char* tag);
    ~cFacebookButton() override;
    // Refreshes when the Facebook state changed.
    int update(float frameTime) override;
    // A completed click while logged in and not liked starts the like flow.
    int onClick(bool down) override;
    // Makes this the current Facebook button and refreshes it.
    void load(const Engine::iXML* element) override;

    // Group and captions of the Facebook state; reports the logged-in states.
    static void refresh();
    // True while the profile's "is_facebook_posted" is 0.
    static bool isPostRewardAvailable();
    static cFacebookButton* current() { return s_current; }
    int32_t shownState() const { return m_shownState; }

private:
    static cFacebookButton* s_current;
    static bool s_loggedIn;
    int32_t m_shownState = 0;
};

class cMailButton : public guiButtonEx {
public:
    // The element's "message" child names the mail text table
    // ("message_file"); without one the table path stays empty.
    cMailButton(int id, const Engine::iXML* element, int mailType);
    cMailButton(int id, const Engine::iXML* parent, const char* tag, int mailType);
    // A completed click opens the composer.
    int onClick(bool down) override;
    void load(const Engine::iXML* element) override;
    const std::string& table() const { return m_table; }
    int mailType() const { return m_mailType; }

private:
    void loadMessage(const Engine::iXML* element);

    std::string m_table;
    int m_mailType;
};
