#pragma once
// One node of a tower page's upgrade tree: the node's perk icon in a button
// that shows the node's shop level (grayed while locked, up to three rank
// stars, the count of endless levels above 3), the selection ring, the
// arrow from its parent and the fade of a page change.

#include "system/buttons/guiButton.h"

#include "cString.h"
#include "cVector2.h"

#include <cstdint>
#include <memory>

class cNode;
class gfxAnimation2;
class gfxSprite;
class guiText;
namespace Engine { class iXML; }

class cTowerLevelButton : public guiButton {
public:
    static constexpr float kFadeSpeed = 5.0f;

    // The child of towers named after the node; root: the page's first button.
    cTowerLevelButton(int id, const Engine::iXML* towers, cNode* node, bool root);
    ~cTowerLevelButton() override;

    void draw() override;
    int update(float frameTime) override;
    void onShow() override;
    void onHide() override;
    // Every press and release edge is a click: a level is selected on touch down.
    int onClick(bool down) override;

    // "selection", "rank_delta" and "particles" of the page element.
    virtual void loadExtras(const Engine::iXML* page);
    virtual void setSelected(bool selected);
    // The "icons" effect and sound, then level 0 at once.
    virtual void unlock();
    // Tells the node; animated and above 0: the "stars" effect at the new
    // rank star (levels below 4) and the sound of that name.
    virtual void setLevel(int level, bool animated);
    virtual cNode* getNode() { return m_node; }
    virtual const Engine::cWString& getTitle() { return m_title; }
    // Level clamped to 0..2: "description", "description_1", "description_2".
    virtual const Engine::cWString& getDescription(int level);
    virtual const Engine::cWString& getEndlessDescription() { return m_descriptionEndless; }
    // Rank star index: the sprite's x + rank_delta x + (index - 1) star
    // widths, the sprite's y + rank_delta y, with the dialog offset.
    virtual Engine::cVector2 getRankStarPosition(int index);

    int getLevel() const { return m_level; }
    bool isRoot() const { return m_root; }
    bool isSelected() const { return m_selected; }
    float getAlpha() const { return m_alpha; }
    int getFadeState() const { return m_fadeState; }
    const Engine::cString& getStarsEffect() const { return m_starsEffect; }
    const Engine::cString& getIconsEffect() const { return m_iconsEffect; }

    bool m_shown = true;
    bool m_instant = false;
    uint32_t m_arrowColor = 0xffffffffu;
    uint32_t m_arrowColorDisabled = 0xff808080u;

private:
    // The effect and the sound of that name at a point.
    void playEffect(const Engine::cString& name, const Engine::cVector2& at);
    Engine::cVector2 drawPoint();

    cNode* m_node = nullptr;
    bool m_root = false;
    bool m_selected = false;
    int m_level = -1;
    int m_fadeState = 0;
    float m_alpha = 1.0f;
    Engine::cWString m_title;
    Engine::cWString m_description[3];
    Engine::cWString m_descriptionEndless;
    std::unique_ptr<gfxSprite> m_grayed;
    std::unique_ptr<gfxSprite> m_selection;
    std::unique_ptr<gfxSprite> m_arrow;
    std::unique_ptr<gfxSprite> m_levelCount;
    std::unique_ptr<guiText> m_levelCountText;
    Engine::cVector2 m_levelCountOffset{0, 0};
    Engine::cVector2 m_levelCountTextOffset{0, 0};
    Engine::cVector2 m_rankDelta{0, 0};
    Engine::cString m_starsEffect;
    Engine::cString m_iconsEffect;
    gfxAnimation2* m_shopIcon = nullptr;
    gfxAnimation2* m_rankIcon = nullptr;
};
