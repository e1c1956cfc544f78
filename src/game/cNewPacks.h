#pragma once
// The notice that a supply type has become available after a won mission:
// the type's icon and "+" the count the player receives.

#include "system/dialogs/cDialog.h"

#include <bitset>
#include <memory>
#include <vector>

class gfxSprite;
class guiButtonEx;
class guiText;

class cNewPacks : public cDialog {
public:
    static constexpr const char* kFileName = "game/new_packs.xml";
    static constexpr int kTextId = 106;
    static constexpr int kFirstIconId = 107;
    static constexpr int kTypeCount = 4;
    using Callback = void (*)(void* data);

    cNewPacks();
    ~cNewPacks() override;

    void setCallback(Callback callback, void* data);
    using cDialog::show;
    // Shows the dialog with that type's icon and starting value.
    void show(int type);
    void draw() override;
    // A click refreshes the level's supply buttons and runs the callback: true.
    bool processInput(float frameTime) override;

    guiText* text() const { return m_texts.empty() ? nullptr : m_texts.front().get(); }
    guiButtonEx* icon(int type) const;

private:
    Callback m_callback = nullptr;
    void* m_data = nullptr;
    std::vector<std::unique_ptr<guiText>> m_texts;
    std::bitset<kTypeCount> m_types;
    std::unique_ptr<gfxSprite> m_field;
    std::vector<guiButtonEx*> m_icons;
};
