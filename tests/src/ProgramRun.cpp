/*
 * Copies a bundle folder to a temporary place and rewrites the copy's config.plist. The static
 * helpers turn a request into a regex pattern and a replacement, and the constructor applies these
 * edits in order to the text in memory before writing it once. Each edit therefore sees the result
 * of those before it.
 */
#include "ProgramRun.h"

#include <regex>
#include <string_view>

namespace program_test {

namespace {

// A pattern matching the text as written.
std::string literalPattern(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// A replacement putting the text in as written.
std::string literalReplacement(const std::string& text)
{
    std::string replacement;
    for (char c : text) {
        // In a regex replacement $ starts a reference, so $5 has to be passed as $$5 to come out
        // as $5.
        if (c == '$')
            replacement += '$';
        replacement += c;
    }
    return replacement;
}

void applyEdit(std::string& config, const BundleCopy::Edit& edit)
{
    // An empty pattern marks an addKeys edit. The last closing dict tag is the outermost one, so
    // the keys land at the top level.
    if (edit.pattern.empty()) {
        const size_t end = config.rfind("</dict>");
        if (end == std::string::npos)
            FAIL() << "config.plist has no </dict> to add keys before: " << edit.text;
        config.insert(end, edit.text);
        return;
    }
    const std::regex pattern(edit.pattern);
    if (!std::regex_search(config, pattern)) {
        FAIL() << "config.plist has no match for " << edit.pattern;
    }
    config = std::regex_replace(config, pattern, edit.text, std::regex_constants::format_first_only);
}

} // namespace

BundleCopy::Edit BundleCopy::replace(std::string pattern, std::string replacement)
{
    return {std::move(pattern), std::move(replacement)};
}

BundleCopy::Edit BundleCopy::setValue(const std::string& key, const std::string& from, const std::string& to,
                                      const std::string& after)
{
    // Group 1 holds everything before the old value, and $1 puts it back unchanged. With after
    // given, the lazy match crosses line breaks to the nearest following key that has the old
    // value.
    std::string pattern = "(";
    if (!after.empty())
        pattern += literalPattern("<key>" + after + "</key>") + "[\\s\\S]*?";
    pattern += literalPattern("<key>" + key + "</key>") + "\\s*)" + literalPattern(from);
    return {pattern, "$1" + literalReplacement(to)};
}

BundleCopy::Edit BundleCopy::addKeys(std::string keys)
{
    return {"", std::move(keys)};
}

BundleCopy::BundleCopy(const std::vector<Edit>& edits, const std::string& source)
{
    copyFrom(source);
    if (m_path.empty() || edits.empty())
        return;
    const std::string file = m_path + "/config.plist";
    std::string config = readWholeFile(file);
    for (const Edit& edit : edits)
        applyEdit(config, edit);
    std::error_code ec;
    fs::remove(file, ec);
    writeWholeFile(file, config);
}

void BundleCopy::copyFrom(const std::string& source)
{
    std::string folder = (fs::temp_directory_path() / "brickguard-bundle-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        FAIL() << "mkdtemp failed for a copy of " << source;
    // Set before copying, so the destructor also removes a partial copy.
    m_path = folder;
    // Without a symlink option the copy follows links: files and folders of its own.
    std::error_code ec;
    fs::copy(source, m_path, fs::copy_options::recursive, ec);
    if (ec)
        FAIL() << "cannot copy " << source << ": " << ec.message();
}

BundleCopy::~BundleCopy()
{
    std::error_code ec;
    // Setting the variable to any value, even an empty one, keeps the folder for inspection.
    if (!m_path.empty() && !std::getenv("BRICKGUARD_KEEP_TEMP"))
        fs::remove_all(m_path, ec);
}

} // namespace program_test
