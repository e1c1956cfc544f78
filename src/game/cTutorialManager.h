#pragma once
// The tutorials of the first missions. For now the mask of tutorials already
// shown, kept in the profile as "tutorial_already_shown"; the tutorial steps
// come with level play.

#include <cstdint>

class cTutorialManager {
public:
    bool isShown(int tutorial) const;
    void markShown(int tutorial);
    // Reads the shown mask from the profile.
    void reload();
    // Writes the shown mask into the profile.
    void save() const;
    uint32_t shownMask() const { return m_shownMask; }
    // The tutorial steps come with level play.
    void update(float dt) { (void)dt; }
    void draw() {}

private:
    uint32_t m_shownMask = 0;
};
