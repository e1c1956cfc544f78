#pragma once
// One entry of the backed-up profiles list: the name, the score and a load
// button (id 300) that asks for that profile.

#include "cProfileDialog.h"
#include "system/widgets/guiUnion.h"

class cSavedProfileWidget : public guiUnion {
public:
    static constexpr int kLoadButtonId = 300;

    cSavedProfileWidget(int id, const tgn::sSaveInfo& info);
    int update(float frameTime) override;

    const Engine::cWString& title() const { return m_title; }
    const std::string& profileId() const { return m_profileId; }
    int32_t score() const { return m_score; }

private:
    Engine::cWString m_title;
    std::string m_updated;
    std::string m_created;
    std::string m_profileId;
    int32_t m_score = 0;
};
