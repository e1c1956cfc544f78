#pragma once
// The menus' social buttons: a mail button that opens the composer with its
// own table, and the Facebook and Twitter buttons of the options page. The
// screens that own them act on their ids; these only know their targets.

#include "system/buttons/guiButtonEx.h"

#include <string>

class cMailButton : public guiButtonEx {
public:
    // The button element may name its mail table: "message" (a table name
    // such as "support") or "message_file" ("mail/support.xml"). Without
    // either, the table of the mail type is used.
    cMailButton(int id, const Engine::iXML* parent, const char* tag, int mailType);
    // A completed click opens the composer.
    int onClick(bool down) override;
    const std::string& table() const { return m_table; }
    int mailType() const { return m_mailType; }
    // The default table of a mail type: 1 subscribe, 2 tellafriend, 3 support.
    static const char* defaultTable(int mailType);

private:
    std::string m_table;
    int m_mailType;
};

class cFacebookButton : public guiButtonEx {
public:
    cFacebookButton(int id, const Engine::iXML* parent, const char* tag) : guiButtonEx(id, parent, tag) {}
};

class cTwitterButton : public guiButtonEx {
public:
    cTwitterButton(int id, const Engine::iXML* parent, const char* tag) : guiButtonEx(id, parent, tag) {}
};
