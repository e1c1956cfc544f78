#pragma once
// Small line-record files kept in the documents folder by the store and
// game-centre stand-ins and by the purchase service. The first line names
// the kind and version ("store-journal 1"), every other line is one record of
// fields separated by single spaces. What is read back is outside input:
// the readers check every field and refuse the whole file on any fault.

#include "cString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {
namespace records {

// The largest file any reader accepts, and the most records in one.
constexpr size_t kMaxFileBytes = 1u << 20;
constexpr size_t kMaxRecords = 20000;

// 1 to 128 characters of [A-Za-z0-9._-].
bool isIdentifier(const std::string& text);
// Decimal digits only, no sign, at most 19 digits (fits int64).
bool parseCount(const std::string& text, uint64_t& out);
// A finite decimal number as written by formatNumber.
bool parseNumber(const std::string& text, double& out);
std::string formatNumber(double value);

// Splits the text into its header fields and records. False (with a reason)
// when the header is not "kind version", a line is empty or has empty
// fields, a byte is a control character, or there are too many records.
bool splitRecords(const std::string& text, const char* kind, const char* version,
                  std::vector<std::vector<std::string>>& records, cString& reason);

enum class eRead { Missing, Read, Unreadable };
// Reads a whole file of the file system (at most kMaxFileBytes); a stray
// "<path>.tmp" of an interrupted write is removed first.
eRead readFile(const cString& path, std::string& out);
// Writes the text to "<path>.tmp", flushes it to the disk and renames it onto
// the path, then flushes the folder; the previous file stays whole when
// anything fails. Logs (with the errno name) and answers false on failure.
bool writeFileAtomically(const cString& path, const std::string& text);
// Moves a damaged file aside to "<path>.damaged" so that the next write
// does not destroy what a person may still want to look at.
void setAside(const cString& path);

} // namespace records
} // namespace Engine
