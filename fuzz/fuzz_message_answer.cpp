// The message server's answer is outside input: any body is taken without
// harm, the stars never leave 0 .. INT32_MAX and one message credits at most
// the cap. The gift list reader gets the same bytes as a list.

#include "FuzzFolders.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "menus/cMainMenu.h"
#include "file/cFileManager.h"
#include "resource/cResourceManager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
std::unique_ptr<Engine::cFileManager> s_files;
std::unique_ptr<Engine::cResourceManager> s_resources;
std::unique_ptr<cMainMenu> s_menu;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::makeTempFolders("fuzz-message-answer");
    s_files = std::make_unique<Engine::cFileManager>("", "pack");
    s_resources = std::make_unique<Engine::cResourceManager>();
    cApp::replaceGameState();
    cGameState::getProfile();
    s_menu = std::make_unique<cMainMenu>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        std::abort();
    state->setStars(INT32_MAX - 100);
    cGameState::setString("message_gift_id", "");
    s_menu->onMessageAnswer(Engine::HttpBody(data, data + size));
    const int32_t stars = state->getStars();
    if (stars < INT32_MAX - 100)
        std::abort();

    state->setStars(0);
    cGameState::setString("message_gift_id", "");
    s_menu->onMessageAnswer(Engine::HttpBody(data, data + size));
    if (state->getStars() < 0 || state->getStars() > cMainMenu::kMaxGiftStars)
        std::abort();

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<cMainMenu::sGiftItem> items = cMainMenu::parseGift(text);
    if (items.size() > size)
        std::abort();
    const int64_t listed = cMainMenu::giftStars(text);
    if (listed < 0 || listed > static_cast<int64_t>(items.size()) * INT32_MAX)
        std::abort();
    return 0;
}
