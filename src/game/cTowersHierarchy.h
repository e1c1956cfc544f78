#pragma once
// The tower tree of the current game mode; its nodes come with level play.

class cTowersHierarchy {
public:
    explicit cTowersHierarchy(bool survival) : m_survival(survival) {}
    bool isSurvival() const { return m_survival; }

private:
    bool m_survival;
};
