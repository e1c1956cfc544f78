/*
 * Reads, checks and writes small text files of space-separated records. A reader calls readFile
 * for the raw text, splitRecords for the lines and fields, and then the parse functions for single
 * fields; splitRecords checks the shape only, not how many fields a record has. A writer builds
 * its text with formatNumber and passes it to writeFileAtomically. The functions share no state,
 * but readFile removes the temporary file of its path, so it must not run during a write to the
 * same path.
 */
#include "online/RecordFile.h"

#include "FileHelpers.h"
#include "Platform.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace Engine {
namespace records {

bool isIdentifier(const std::string& text)
{
    if (text.empty() || text.size() > 128)
        return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool parseCount(const std::string& text, uint64_t& out)
{
    // The length limit keeps the sum below from wrapping: nineteen nines are just under 10^19, and
    // a uint64_t holds about 1.8 * 10^19. Leading zeros are accepted, and out is untouched on
    // failure.
    if (text.empty() || text.size() > 19)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    out = value;
    return true;
}

bool parseNumber(const std::string& text, double& out)
{
    if (text.empty() || text.size() > 40)
        return false;
    // strtod alone would also take leading blanks, hexadecimal, "inf" and "nan"; this character
    // set keeps them out.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The end check refuses a text that is a number only at its start: for "1-2" strtod stops at
    // the minus sign. "1e999" fails by ERANGE.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

std::string formatNumber(double value)
{
    char buffer[64];
    // 17 significant digits are enough for any finite double to read back exactly; 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

bool splitRecords(const std::string& text, const char* kind, const char* version,
                  std::vector<std::vector<std::string>>& records, cString& reason)
{
    records.clear();
    size_t lineNumber = 0;
    size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        std::vector<std::string> fields;
        size_t from = 0;
        for (;;) {
            const size_t space = line.find(' ', from);
            const std::string field = line.substr(from, space == std::string::npos ? std::string::npos : space - from);
            // This one test catches an empty line, a leading or trailing space and two spaces in a
            // row. For "a " the second search starts at the end of the line and yields an empty
            // field.
            if (field.empty()) {
                reason = "line " + std::to_string(lineNumber) + " has an empty field";
                return false;
            }
            // unsigned char keeps bytes from 0x80 up, as in UTF-8, out of the control range. A
            // carriage return is refused, so CRLF line ends fail.
            for (unsigned char c : field) {
                if (c < 0x20 || c == 0x7f) {
                    reason = "line " + std::to_string(lineNumber) + " holds a control character";
                    return false;
                }
            }
            fields.push_back(field);
            if (space == std::string::npos)
                break;
            from = space + 1;
        }

        if (header) {
            if (fields.size() != 2 || fields[0] != kind || fields[1] != version) {
                reason = std::string("the first line is not \"") + kind + " " + version + "\"";
                return false;
            }
            header = false;
            continue;
        }
        if (records.size() >= kMaxRecords) {
            reason = "more than " + std::to_string(kMaxRecords) + " records";
            return false;
        }
        records.push_back(std::move(fields));
    }
    // Still set only when the loop never ran, that is for an empty text. A file with a header and
    // no records is valid.
    if (header) {
        reason = "the file is empty";
        return false;
    }
    return true;
}

eRead readFile(const cString& path, std::string& out)
{
    out.clear();
    // A temporary left by a writer that was stopped is never renamed into place.
    const cString temp = temporaryNameFor(path);
    if (::unlink(temp.c_str()) == 0)
        Platform::log("(II) Removed the stale temporary file '%s'.", temp.c_str());
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno == ENOENT ? eRead::Missing : eRead::Unreadable;
    char buffer[8192];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        if (n == 0)
            break;
        // Checked before the append, so out never grows past the limit; a file of exactly
        // kMaxFileBytes is accepted. On Unreadable, out may hold the part read so far.
        if (out.size() + n > kMaxFileBytes) {
            ok = false;
            break;
        }
        out.append(buffer, n);
    }
    // fread gives 0 both at the end of the file and on a read error; only ferror tells them apart.
    if (std::ferror(file))
        ok = false;
    std::fclose(file);
    return ok ? eRead::Read : eRead::Unreadable;
}

bool writeFileAtomically(const cString& path, const std::string& text)
{
    // The qualified name picks the engine's helper rather than this wrapper; it returns 0 or an
    // error number.
    const int error = Engine::writeFileAtomically(path, text.data(), text.size(), 0644);
    if (error) {
        Platform::log("(EE) Cannot write '%s': %s", path.c_str(), errnoName(error).c_str());
        return false;
    }
    return true;
}

// After a successful move the path no longer exists, so the next readFile answers Missing. An
// earlier ".damaged" file is replaced, and a failed rename is not logged.
void setAside(const cString& path)
{
    const cString aside = path + ".damaged";
    if (::rename(path.c_str(), aside.c_str()) == 0)
        Platform::log("(WW) The damaged file was kept as '%s'", aside.c_str());
}

} // namespace records
} // namespace Engine
