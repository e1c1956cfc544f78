/*
 * Registers a sink with the platform log for its own lifetime and keeps the lines it receives, so
 * that a test can search them.
 */
#include "LogCapture.h"

#include "Platform.h"

LogCapture::LogCapture()
{
    // The sink captures this, so the destructor has to remove it.
    m_sink = Platform::addLogSink([this](const Engine::cString& line) { m_lines.push_back(line); });
}

LogCapture::~LogCapture()
{
    Platform::removeLogSink(m_sink);
}

bool LogCapture::contains(const std::string& fragment) const
{
    return count(fragment) > 0;
}

int LogCapture::count(const std::string& fragment) const
{
    int n = 0;
    for (const auto& line : m_lines)
        if (line.find(fragment) != std::string::npos)
            ++n;
    return n;
}

std::string LogCapture::text() const
{
    std::string all;
    for (const auto& line : m_lines)
        all += line + "\n";
    return all;
}
