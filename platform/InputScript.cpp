/*
 * Turns a text script of timed events into a queue keyed by frame number and hands the events out
 * as frames pass. load() reads the file, parse() splits it into lines and parseLine() checks each
 * one; a refused line is logged and skipped while the others still count. take() then moves the
 * events of one frame out of m_events. A wait event holds the script back, by way of m_delay,
 * until a line given to noteLog() contains its text. The kept log lines are guarded by m_logMutex;
 * the event queue has no lock.
 */
#include "InputScript.h"

#include "Platform.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The newline is left out because parse() has already split on it; '\r' counts, so scripts with
// CRLF line ends work.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Splits off the first whitespace-separated word; rest keeps what follows it.
std::string firstWord(const std::string& text, std::string& rest)
{
    // Expects text without leading whitespace, otherwise the word is empty. Spacing inside the
    // rest is kept, so "text a  b" yields "a  b" with both spaces.
    size_t end = 0;
    while (end < text.size() && !isSpace(text[end]))
        ++end;
    rest = trim(text.substr(end));
    return text.substr(0, end);
}

// Each round takes one word off the front. The input must already be trimmed, as firstWord()
// leaves its rest, or the list starts with an empty word.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::string rest = text;
    while (!rest.empty()) {
        std::string next;
        out.push_back(firstWord(rest, next));
        rest = next;
    }
    return out;
}

// Takes plain decimal digits only, without sign or spaces, and leaves out untouched on failure.
bool parseUnsigned(const std::string& text, uint64_t max, uint64_t& out)
{
    // Ten digits reach at most 9999999999, so the sum below cannot overflow 64 bits. Leading zeros
    // count towards the ten.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > max)
        return false;
    out = v;
    return true;
}

bool parseCoordinate(const std::string& text, float& out)
{
    if (text.empty() || text.size() > 32)
        return false;
    // Keeps out forms that strtod() would accept: signs, exponents, hexadecimal, "inf" and "nan".
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The check of end refuses what the character test lets through: "1.2.3" stops at the second
    // dot and "." converts nothing.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < 0 || v > cInputScript::kMaxCoordinate)
        return false;
    out = static_cast<float>(v);
    return true;
}

// Counts the characters of strict UTF-8 text (no overlong forms, no surrogates,
// nothing above U+10FFFF); false when the bytes are not UTF-8.
bool countUtf8(const std::string& text, size_t& chars)
{
    chars = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // The count rises in the loop header, so the ASCII branch's continue counts its character too.
    // On failure chars holds only the characters before the bad one.
    for (size_t i = 0; i < n; ++chars) {
        const unsigned char c = p[i];
        int trailing = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            // Lead bytes C0 and C1 are missing from the next range because they could only start
            // overlong forms.
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            trailing = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            trailing = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            trailing = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        // The sequence must end inside the text; this keeps the loop below from reading past the
        // end.
        if (i + static_cast<size_t>(trailing) >= n)
            return false;
        for (int k = 1; k <= trailing; ++k) {
            const unsigned char t = p[i + static_cast<size_t>(k)];
            if ((t & 0xC0) != 0x80)
                return false;
            // Each trailing byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (t & 0x3Fu);
        }
        if ((trailing == 2 && code < 0x800) || (trailing == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += static_cast<size_t>(trailing) + 1;
    }
    return true;
}

bool hasControlCharacter(const std::string& text)
{
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and look
    // like control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool endsWithPng(const std::string& name)
{
    // Five bytes are the shortest name, such as "a.png". A bare extension behind a folder, as in
    // "shots/.png", is refused at the end.
    if (name.size() < 5)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return tail == ".png" && name[name.size() - 5] != '/';
}

// May leave out partly filled on failure, so parseLine() passes its local event. Without TOUCH the
// event keeps its default touch.
bool parseTouch(const std::vector<std::string>& args, sScriptEvent& out, std::string& reason)
{
    if (args.size() < 2 || args.size() > 3) {
        reason = "takes X Y [TOUCH]";
        return false;
    }
    if (!parseCoordinate(args[0], out.x) || !parseCoordinate(args[1], out.y)) {
        reason = "X and Y must be pixel positions from 0 to 65535";
        return false;
    }
    if (args.size() == 3) {
        uint64_t touch = 0;
        if (!parseUnsigned(args[2], cInputScript::kMaxTouch, touch)) {
            reason = "TOUCH must be a number from 0 to 1023";
            return false;
        }
        out.touch = static_cast<int>(touch);
    }
    return true;
}

} // namespace

bool isScreenshotName(const std::string& name)
{
    size_t chars = 0;
    // The limit is in bytes, not characters. The character count is thrown away; countUtf8()
    // serves here only as the encoding check.
    return name.size() <= 4096 && endsWithPng(name) && !hasControlCharacter(name) && countUtf8(name, chars);
}

// Reads "FRAME EVENT arguments" into a local event and moves it to out at the very end, so a
// refused line leaves out unchanged and only sets reason. An empty line is refused for its missing
// FRAME; parse() skips such lines beforehand.
bool cInputScript::parseLine(const std::string& rawLine, sScriptEvent& out, std::string& reason)
{
    std::string line = rawLine;
    if (line.size() > kMaxLineBytes) {
        reason = "line too long";
        return false;
    }
    // A '#' starts a comment anywhere in the line, so text, wait texts and file names cannot
    // contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos)
        line.erase(hash);
    line = trim(line);

    std::string rest;
    const std::string frameText = firstWord(line, rest);
    uint64_t frame = 0;
    if (!parseUnsigned(frameText, kMaxFrame, frame)) {
        reason = "FRAME must be a number from 0 to 2147483647";
        return false;
    }
    std::string args;
    const std::string verb = firstWord(rest, args);
    sScriptEvent event;
    event.frame = static_cast<int>(frame);

    if (verb == "down" || verb == "move" || verb == "up") {
        event.kind = verb == "down" ? sScriptEvent::Down : verb == "move" ? sScriptEvent::Move : sScriptEvent::Up;
        // The reason from parseTouch() lacks the event's name, which is put in front here when it
        // fails.
        if (!parseTouch(words(args), event, reason)) {
            reason = verb + " " + reason;
            return false;
        }
    } else if (verb == "key") {
        event.kind = sScriptEvent::Key;
        const auto list = words(args);
        uint64_t code = 0;
        if (list.size() != 1) {
            reason = "key takes one CODE";
            return false;
        }
        // Names are tried before numbers; a numeric code goes to key and leaves namedKey at its
        // default.
        if (list[0] == "escape") {
            event.namedKey = sScriptEvent::Escape;
        } else if (list[0] == "backspace") {
            event.namedKey = sScriptEvent::Backspace;
        } else if (list[0] == "return") {
            event.namedKey = sScriptEvent::Return;
        } else if (parseUnsigned(list[0], kMaxKey, code)) {
            event.key = static_cast<uint32_t>(code);
        } else {
            reason = "key CODE must be a number from 0 to 65535, escape, backspace or return";
            return false;
        }
    } else if (verb == "text") {
        event.kind = sScriptEvent::Text;
        size_t chars = 0;
        if (args.empty()) {
            reason = "text takes the text to type";
            return false;
        }
        if (!countUtf8(args, chars) || hasControlCharacter(args)) {
            reason = "text is not UTF-8 without control characters";
            return false;
        }
        if (chars > kMaxTextChars) {
            reason = "text longer than 4094 characters";
            return false;
        }
        event.text = args;
    } else if (verb == "lifecycle") {
        event.kind = sScriptEvent::Lifecycle;
        // The whole argument text is compared, so a second word after the name is refused too.
        if (args == "resign") {
            event.lifecycle = sScriptEvent::Resign;
        } else if (args == "background") {
            event.lifecycle = sScriptEvent::Background;
        } else if (args == "foreground") {
            event.lifecycle = sScriptEvent::Foreground;
        } else if (args == "active") {
            event.lifecycle = sScriptEvent::Active;
        } else {
            reason = "lifecycle takes resign, background, foreground or active";
            return false;
        }
    } else if (verb == "screenshot") {
        event.kind = sScriptEvent::Screenshot;
        if (!isScreenshotName(args)) {
            reason = "screenshot takes a file name ending in .png";
            return false;
        }
        event.text = args;
    } else if (verb == "mission") {
        event.kind = sScriptEvent::Mission;
        const auto list = words(args);
        uint64_t world = 0, mission = 0;
        if (list.size() != 2 || !parseUnsigned(list[0], kMaxWorld, world) ||
            !parseUnsigned(list[1], kMaxMission, mission)) {
            reason = "mission takes a WORLD number to 65535 and a mission INDEX to 1023";
            return false;
        }
        event.world = static_cast<uint32_t>(world);
        event.mission = static_cast<uint32_t>(mission);
    } else if (verb == "clock") {
        event.kind = sScriptEvent::Clock;
        uint64_t seconds = 0;
        const bool back = !args.empty() && args[0] == '-';
        // The size test refuses an empty argument and a lone sign before the digits are parsed. "+
        // 5" fails as well, because parseUnsigned() takes no space.
        if (args.size() < 2 || (args[0] != '+' && !back) ||
            !parseUnsigned(args.substr(1), kMaxClockSeconds, seconds)) {
            reason = "clock takes +SECONDS or -SECONDS, at most a century";
            return false;
        }
        // Widened before multiplying: "-90" becomes -90000000 microseconds, and a century in
        // microseconds still fits 64 bits.
        const int64_t micros = static_cast<int64_t>(seconds) * 1000000;
        event.clockMicros = back ? -micros : micros;
    } else if (verb == "wait") {
        event.kind = sScriptEvent::Wait;
        size_t chars = 0;
        if (args.empty()) {
            reason = "wait takes the text of a log line";
            return false;
        }
        // An empty text was refused above because it would be found in whichever log line comes
        // first.
        if (!countUtf8(args, chars) || hasControlCharacter(args) || chars > kMaxTextChars) {
            reason = "wait takes UTF-8 without control characters, at most 4094 characters";
            return false;
        }
        event.text = args;
    } else if (verb == "quit") {
        event.kind = sScriptEvent::Quit;
        if (!args.empty()) {
            reason = "quit takes nothing";
            return false;
        }
    } else if (verb.empty()) {
        reason = "no event after FRAME";
        return false;
    } else {
        reason = "unknown event '" + (verb.size() > 32 ? verb.substr(0, 32) + "..." : verb) + "'";
        size_t chars = 0;
        // A verb that is not UTF-8 or holds control characters is not quoted, since parse() writes
        // the reason to the log.
        if (!countUtf8(verb, chars) || hasControlCharacter(verb))
            reason = "unknown event";
        return false;
    }
    out = std::move(event);
    return true;
}

// Adds to the events already queued and returns the lines refused in this call, while m_refused
// sums them over calls. Frames may come in any order in the text.
int cInputScript::parse(const std::string& text, const std::string& name)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int refused = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string content = line;
        const size_t hash = content.find('#');
        if (hash != std::string::npos)
            content.erase(hash);
        // Blank and comment-only lines are neither events nor refusals, however long they are.
        // parseLine() gets the raw line, so its length limit includes the comment.
        if (trim(content).empty())
            continue;
        sScriptEvent event;
        std::string reason;
        if (!parseLine(line, event, reason)) {
            Platform::log("(EE) script %s:%d: refused: %s", name.c_str(), number, reason.c_str());
            ++refused;
            continue;
        }
        event.line = number;
        // Events of one frame keep the order of their lines, and take() relies on it when a wait
        // splits a frame.
        m_events[event.frame].push_back(std::move(event));
    }
    m_refused += refused;
    return refused;
}

bool cInputScript::load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Platform::log("(EE) script %s: cannot be read", path.c_str());
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last, short read sets the fail state but still delivers bytes, so gcount() decides
    // whether there is a piece to append.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        // Checked after each piece and before parsing, so an oversized script stops early and
        // queues nothing.
        if (text.size() > kMaxFileBytes) {
            Platform::log("(EE) script %s: larger than 16 MiB, not run", path.c_str());
            return false;
        }
    }
    if (file.bad()) {
        Platform::log("(EE) script %s: cannot be read", path.c_str());
        return false;
    }
    // Refused lines do not make the load fail; the result is false only when the file cannot be
    // read or is too large.
    const int refused = parse(text, path);
    Platform::log("(II) script %s: %zu events, %d lines refused", path.c_str(), size(), refused);
    return true;
}

// Keeps recent log lines for waitOver() to search. Beyond kMaxLogLines the oldest is dropped, so a
// wait cannot find text that has already left the list.
void cInputScript::noteLog(const std::string& line)
{
    // The script's own lines (its wait among them) meet no wait.
    if (line.rfind("(II) script:", 0) == 0)
        return;
    const std::lock_guard<std::mutex> lock(m_logMutex);
    m_log.push_back(line);
    if (m_log.size() > kMaxLogLines)
        m_log.pop_front();
}

bool cInputScript::waitOver()
{
    const std::lock_guard<std::mutex> lock(m_logMutex);
    for (auto it = m_log.begin(); it != m_log.end(); ++it)
        if (it->find(m_waitText) != std::string::npos) {
            // Drops the matching line and those before it, so one line meets one wait: with A, B,
            // C kept, a wait for B leaves C for the next.
            m_log.erase(m_log.begin(), it + 1);
            return true;
        }
    return false;
}

// Returns the events due at this running frame and removes them from the queue. Script frames are
// looked up exactly, so a frame number that is passed over leaves its events queued.
std::vector<sScriptEvent> cInputScript::take(int frame)
{
    std::vector<sScriptEvent> out;
    if (m_waiting) {
        if (!waitOver()) {
            ++m_delay;
            return out;
        }
        m_waiting = false;
        // Resumes at the script frame of the wait: a wait at script frame 10 met at running frame
        // 15 gives a delay of 5, so the rest of frame 10 runs now and frame 11 follows at 16.
        m_delay = frame - m_waitFrame;
    }
    const int scriptFrame = frame - m_delay;
    auto it = m_events.find(scriptFrame);
    if (it == m_events.end())
        return out;
    std::vector<sScriptEvent> events = std::move(it->second);
    // Removed before the loop, because a wait stores the frame's remaining events again under the
    // same key.
    m_events.erase(it);
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind != sScriptEvent::Wait) {
            out.push_back(std::move(events[i]));
            continue;
        }
        m_waiting = true;
        m_waitText = events[i].text;
        m_waitFrame = scriptFrame;
        Platform::log("(II) script: waiting for '%s'", m_waitText.c_str());
        // The rest of this frame runs once the text has come.
        std::vector<sScriptEvent> rest(std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                                       std::make_move_iterator(events.end()));
        if (!rest.empty())
            m_events[scriptFrame] = std::move(rest);
        // The text may have been logged before the wait was reached, in which case the script goes
        // on without losing a frame.
        if (waitOver()) {
            m_waiting = false;
            if (!m_events.count(scriptFrame))
                break;
            // The delay is unchanged, so this call finds the stored rest under the same script
            // frame. It also handles further waits there, and each call has one wait fewer left.
            std::vector<sScriptEvent> more = take(frame);
            for (sScriptEvent& event : more)
                out.push_back(std::move(event));
        } else {
            ++m_delay;
        }
        break;
    }
    return out;
}

// Counts events not yet taken, including waits, over all loaded scripts.
size_t cInputScript::size() const
{
    size_t n = 0;
    for (const auto& entry : m_events)
        n += entry.second.size();
    return n;
}
