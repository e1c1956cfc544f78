// The --script reader: every verb, the limits of outside input and the
// log line that names a refused line.

#include "InputScript.h"
#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct sGoodLine {
    const char* line;
    int frame;
    sScriptEvent::eKind kind;
    float x, y;
    int touch;
    uint32_t key;
    sScriptEvent::eNamedKey named;
    const char* text;
};

const sGoodLine kGoodLines[] = {
    {"0 down 10 20", 0, sScriptEvent::Down, 10, 20, -1, 0, sScriptEvent::NoName, ""},
    {"  7\tmove 1.5 2.25 3  ", 7, sScriptEvent::Move, 1.5f, 2.25f, 3, 0, sScriptEvent::NoName, ""},
    {"12 up 0 65535 1023", 12, sScriptEvent::Up, 0, 65535, 1023, 0, sScriptEvent::NoName, ""},
    {"3 key 117", 3, sScriptEvent::Key, 0, 0, -1, 117, sScriptEvent::NoName, ""},
    {"3 key escape # back", 3, sScriptEvent::Key, 0, 0, -1, 0, sScriptEvent::Escape, ""},
    {"3 key return", 3, sScriptEvent::Key, 0, 0, -1, 0, sScriptEvent::Return, ""},
    {"4 text hello  world", 4, sScriptEvent::Text, 0, 0, -1, 0, sScriptEvent::NoName, "hello  world"},
    {"4 text \xC3\xA9t\xC3\xA9 \xF0\x9F\x99\x82", 4, sScriptEvent::Text, 0, 0, -1, 0, sScriptEvent::NoName,
     "\xC3\xA9t\xC3\xA9 \xF0\x9F\x99\x82"},
    {"9 screenshot out/shot one.PNG", 9, sScriptEvent::Screenshot, 0, 0, -1, 0, sScriptEvent::NoName,
     "out/shot one.PNG"},
    {"2147483647 quit", 2147483647, sScriptEvent::Quit, 0, 0, -1, 0, sScriptEvent::NoName, ""},
};

TEST(InputScript, ReadsEveryVerb)
{
    for (const sGoodLine& good : kGoodLines) {
        SCOPED_TRACE(good.line);
        sScriptEvent event;
        std::string reason;
        ASSERT_TRUE(cInputScript::parseLine(good.line, event, reason)) << reason;
        EXPECT_EQ(event.frame, good.frame);
        EXPECT_EQ(event.kind, good.kind);
        EXPECT_FLOAT_EQ(event.x, good.x);
        EXPECT_FLOAT_EQ(event.y, good.y);
        EXPECT_EQ(event.touch, good.touch);
        EXPECT_EQ(event.key, good.key);
        EXPECT_EQ(event.namedKey, good.named);
        EXPECT_EQ(event.text, good.text);
    }
}

TEST(InputScript, ReadsAMissionToPlay)
{
    const struct {
        const char* line;
        uint32_t world, mission;
    } cases[] = {{"40 mission 100 0", 100, 0}, {"1 mission 65535 1023  # the limits", 65535, 1023}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sScriptEvent event;
        std::string reason;
        ASSERT_TRUE(cInputScript::parseLine(c.line, event, reason)) << reason;
        EXPECT_EQ(event.kind, sScriptEvent::Mission);
        EXPECT_EQ(event.world, c.world);
        EXPECT_EQ(event.mission, c.mission);
    }
}

TEST(InputScript, ReadsAWallClockMove)
{
    const struct {
        const char* line;
        int64_t micros;
    } cases[] = {{"9 clock +91", 91000000}, {"9 clock -5", -5000000}, {"9 clock +0", 0},
                 {"9 clock +3162240000", 3162240000LL * 1000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sScriptEvent event;
        std::string reason;
        ASSERT_TRUE(cInputScript::parseLine(c.line, event, reason)) << reason;
        EXPECT_EQ(event.kind, sScriptEvent::Clock);
        EXPECT_EQ(event.clockMicros, c.micros);
    }
}

TEST(InputScript, ReadsEveryLifecycleStep)
{
    const std::pair<const char*, sScriptEvent::eLifecycle> steps[] = {
        {"resign", sScriptEvent::Resign},
        {"background", sScriptEvent::Background},
        {"foreground", sScriptEvent::Foreground},
        {"active", sScriptEvent::Active},
    };
    for (const auto& step : steps) {
        sScriptEvent event;
        std::string reason;
        ASSERT_TRUE(cInputScript::parseLine(std::string("5 lifecycle ") + step.first, event, reason)) << reason;
        EXPECT_EQ(event.kind, sScriptEvent::Lifecycle);
        EXPECT_EQ(event.lifecycle, step.second);
    }
}

TEST(InputScript, RefusesBadLines)
{
    const char* const bad[] = {
        "down 1 2",                        // no frame
        "-1 down 1 2",                     // negative frame
        "2147483648 quit",                 // frame past the limit
        "99999999999 quit",                // frame far past the limit
        "1e3 quit",                        // not a plain number
        "5",                               // no event
        "5 jump 1 2",                      // unknown verb
        "5 down 1",                        // missing Y
        "5 down 1 2 3 4",                  // too many arguments
        "5 down -1 2",                     // negative position
        "5 down 1 65536",                  // position past the limit
        "5 down nan 2",                    // not a number
        "5 down 1e9 2",                    // exponent form
        "5 down 0x10 2",                   // hexadecimal
        "5 move 1 2 1024",                 // touch past the limit
        "5 up 1 2 -3",                     // negative touch
        "5 key",                           // no code
        "5 key 65536",                     // code past the limit
        "5 key 1 2",                       // two codes
        "5 key Escape",                    // names are lower-case
        "5 text",                          // nothing to type
        "5 text \xC3(",                    // broken UTF-8
        "5 text \xED\xA0\x80",             // a surrogate
        "5 text \xC0\xAF",                 // an overlong form
        ("5 text a\x01" "b"),              // a control character
        "5 lifecycle",                     // no step
        "5 lifecycle sleep",               // unknown step
        "5 screenshot",                    // no file
        "5 screenshot shot.jpg",           // not a PNG name
        "5 screenshot out/.png",           // no file name
        "5 screenshot a\tb.png",           // a control character in the name
        "5 quit now",                      // quit takes nothing
        "5 mission",                       // no world
        "5 mission 100",                   // no mission
        "5 mission 100 0 1",               // too many arguments
        "5 mission 65536 0",               // world past the limit
        "5 mission 100 1024",              // mission past the limit
        "5 mission 100 -1",                // negative mission
        "5 clock",                         // no move
        "5 clock 91",                      // no sign
        "5 clock +",                       // no seconds
        "5 clock + 91",                    // a blank after the sign
        "5 clock +1.5",                    // whole seconds only
        "5 clock +3162240001",             // past a century
        "5 clock --5",                     // two signs
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        sScriptEvent event;
        std::string reason;
        EXPECT_FALSE(cInputScript::parseLine(line, event, reason));
        EXPECT_FALSE(reason.empty());
    }
    sScriptEvent event;
    std::string reason;
    EXPECT_FALSE(cInputScript::parseLine("5 text " + std::string(4095, 'a'), event, reason));
    EXPECT_TRUE(cInputScript::parseLine("5 text " + std::string(4094, 'a'), event, reason)) << reason;
    EXPECT_FALSE(cInputScript::parseLine("5 text " + std::string(cInputScript::kMaxLineBytes, 'a'), event, reason));
}

TEST(InputScript, KeepsFrameAndFileOrderAndLogsRefusedLines)
{
    LogCapture log;
    cInputScript script;
    const int refused = script.parse("# a tap, then a key\n"
                                     "\n"
                                     "3 up 5 6\n"
                                     "1 down 5 6   # the press\n"
                                     "3 key 117\n"
                                     "2 fly away\n"
                                     "   # only a comment\n"
                                     "1 move 7 8\n",
                                     "tap.txt");
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(script.refusedLines(), 1);
    EXPECT_EQ(script.size(), 4u);
    EXPECT_TRUE(log.contains("(EE) script tap.txt:6: refused: unknown event 'fly'")) << log.text();

    EXPECT_TRUE(script.take(0).empty());
    const auto first = script.take(1);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].kind, sScriptEvent::Down);
    EXPECT_EQ(first[0].line, 4);
    EXPECT_EQ(first[1].kind, sScriptEvent::Move);
    EXPECT_TRUE(script.take(1).empty());   // taken once
    const auto third = script.take(3);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].kind, sScriptEvent::Up);
    EXPECT_EQ(third[1].kind, sScriptEvent::Key);
    EXPECT_TRUE(script.empty());
}

TEST(InputScript, LoadsFilesAndRefusesMissingOnes)
{
    TempFolders folders;
    LogCapture log;
    cInputScript missing;
    EXPECT_FALSE(missing.load(folders.root() + "/none.txt"));
    EXPECT_TRUE(log.contains("cannot be read")) << log.text();

    const std::string path = writeWholeFile(folders.root() + "/run.txt", "0 down 1 2\r\n1 up 1 2\r\n2 quit");
    cInputScript script;
    ASSERT_TRUE(script.load(path));
    EXPECT_EQ(script.size(), 3u);
    EXPECT_EQ(script.refusedLines(), 0);

    const std::string big = writeWholeFile(folders.root() + "/big.txt",
                                           std::string(cInputScript::kMaxFileBytes + 1, '#'));
    cInputScript tooLarge;
    EXPECT_FALSE(tooLarge.load(big));
    EXPECT_TRUE(tooLarge.empty());
}

} // namespace

namespace {

// A wait line stops the script's frames until its text is logged; the
// later lines then keep their distance to it. Two waits for one text need
// two lines holding it.
TEST(InputScriptWait, LaterLinesWaitForTheLoggedTextAndKeepTheirDistance)
{
    LogCapture log;
    cInputScript script;
    ASSERT_EQ(script.parse("2 key 1\n2 wait has been created\n2 key 2\n5 key 3\n6 wait fight\n6 key 4\n"
                           "7 wait fight\n7 key 5\n3 wait\n",
                           "wait.script"),
              1);
    std::vector<std::pair<int, uint32_t>> ran;
    const auto run = [&](int from, int to) {
        for (int frame = from; frame <= to; ++frame)
            for (const sScriptEvent& event : script.take(frame))
                ran.emplace_back(frame, event.key);
    };
    run(0, 9);
    EXPECT_EQ(ran, (std::vector<std::pair<int, uint32_t>>{{2, 1}}));
    EXPECT_TRUE(script.isWaiting());
    EXPECT_EQ(script.waitText(), "has been created");
    script.noteLog("(II) [coop] created nothing yet");
    script.noteLog("(II) script: waiting for 'has been created'");
    run(10, 19);
    EXPECT_EQ(ran.size(), 1u);
    script.noteLog("(II) [coop] game room \"1\" has been created");
    run(20, 23);
    // Met at 20: the rest of frame 2 there, frame 5 three later.
    EXPECT_EQ(ran, (std::vector<std::pair<int, uint32_t>>{{2, 1}, {20, 2}, {23, 3}}));
    // A line logged before the wait comes meets it at once.
    script.noteLog("(II) [coop] fight: resumed");
    run(24, 40);
    EXPECT_EQ(ran.back(), (std::pair<int, uint32_t>{24, 4}));
    EXPECT_TRUE(script.isWaiting());
    script.noteLog("(II) [coop] fight: resumed");
    run(41, 41);
    EXPECT_EQ(ran.back(), (std::pair<int, uint32_t>{41, 5}));
    EXPECT_TRUE(script.empty());
    EXPECT_TRUE(log.contains("wait takes the text of a log line"));
}

} // namespace
