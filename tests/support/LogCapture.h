#pragma once
// Collects every platform log line written while it lives.

#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }
    bool contains(const std::string& fragment) const;
    int count(const std::string& fragment) const;
    void clear() { m_lines.clear(); }
    // All lines joined by line breaks, for failure messages.
    std::string text() const;

private:
    std::vector<std::string> m_lines;
    int m_sink = -1;
};
