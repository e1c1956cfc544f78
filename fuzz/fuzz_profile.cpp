// Profile files in the writable folder are outside input: the bytes up to the
// first zero byte become the property file 00000001.xml, the bytes after it
// (when there is one) the index "profiles.xml"; a good backup lies beside
// them. The profile loads them, saves, and a second profile object must read
// back exactly the values the first one held.

#include "FuzzFolders.h"
#include "Platform.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "resource/cResourceManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using Engine::cProfile;

// Set once by LLVMFuzzerInitialize; each run then rebuilds the documents folder beneath it.
std::string s_root;

// Written as the index when the input has no zero byte, so an input that is only property text
// still meets a well-formed list naming "user" with ID 1.
const char* const kIndex = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<Profiles NextID=\"2\" CurrentUser=\"user\" NowPlaying=\"0\" >\n"
                           "<Profile Name=\"user\" ID=\"1\" />\n"
                           "</Profiles>";
const char* const kBackup = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                            "<props>\n<p n=\"coins\" v=\"1\" t=\"Int\" />\n</props>";

// Plain equality for the types without an overload below. The overloads must stay declared ahead
// of sameMap: for float and double its call finds only functions declared before the template, so
// moving them below would bring back == and make a NaN differ from itself.
template <class T>
bool sameValue(const T& a, const T& b)
{
    return a == b;
}
bool sameValue(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
bool sameValue(const Engine::cColor& a, const Engine::cColor& b) { return a.toARGB() == b.toARGB(); }
bool sameValue(const Engine::cVector2& a, const Engine::cVector2& b) { return sameValue(a.x, b.x) && sameValue(a.y, b.y); }

// Compares a saved copy with the live static map of the same type. T cannot be deduced from a
// nested map_type, so callers must name it.
template <class T>
bool sameMap(const typename cProfile::sProps<T>::map_type& before)
{
    const auto& after = cProfile::sProps<T>::m_props;
    // Equal sizes are what allow the loop to advance both iterators while testing only one against
    // its end.
    if (after.size() != before.size())
        return false;
    auto a = after.begin();
    for (auto b = before.begin(); b != before.end(); ++a, ++b)
        if (a->first != b->first || !sameValue(a->second, b->second))
            return false;
    return true;
}

// The initialisers copy the static property maps when the object is constructed, so the place of
// construction decides which state is kept. A new property type needs a member here and a term in
// matches(), or its values go uncompared.
struct sSnapshot {
    cProfile::sProps<float>::map_type floats = cProfile::sProps<float>::m_props;
    cProfile::sProps<double>::map_type doubles = cProfile::sProps<double>::m_props;
    cProfile::sProps<int>::map_type ints = cProfile::sProps<int>::m_props;
    cProfile::sProps<unsigned int>::map_type uints = cProfile::sProps<unsigned int>::m_props;
    cProfile::sProps<long>::map_type longs = cProfile::sProps<long>::m_props;
    cProfile::sProps<unsigned long>::map_type ulongs = cProfile::sProps<unsigned long>::m_props;
    cProfile::sProps<long long>::map_type longLongs = cProfile::sProps<long long>::m_props;
    cProfile::sProps<Engine::cColor>::map_type colours = cProfile::sProps<Engine::cColor>::m_props;
    cProfile::sProps<bool>::map_type bools = cProfile::sProps<bool>::m_props;
    cProfile::sProps<unsigned short>::map_type shorts = cProfile::sProps<unsigned short>::m_props;
    cProfile::sProps<Engine::cVector2>::map_type vectors = cProfile::sProps<Engine::cVector2>::m_props;
    cProfile::sProps<Engine::cString>::map_type strings = cProfile::sProps<Engine::cString>::m_props;
    cProfile::sProps<Engine::cWString>::map_type wides = cProfile::sProps<Engine::cWString>::m_props;

    // Reads the live maps at the time of the call, so it has to run while they hold what the
    // second profile loaded.
    bool matches() const
    {
        return sameMap<float>(floats) && sameMap<double>(doubles) && sameMap<int>(ints) &&
               sameMap<unsigned int>(uints) && sameMap<long>(longs) && sameMap<unsigned long>(ulongs) &&
               sameMap<long long>(longLongs) && sameMap<Engine::cColor>(colours) && sameMap<bool>(bools) &&
               sameMap<unsigned short>(shorts) && sameMap<Engine::cVector2>(vectors) &&
               sameMap<Engine::cString>(strings) && sameMap<Engine::cWString>(wides);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-profile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t zero = input.find('\0');
    const std::string documents = s_root + "/documents/";
    std::error_code ec;
    // Files saved by the previous run are removed first, so that a result depends on the present
    // input alone.
    std::filesystem::remove_all(documents, ec);
    std::filesystem::create_directories(documents, ec);
    // For the bytes "ab", zero, "cd", zero is 2: the property file gets "ab" and the index gets
    // "cd". Without a zero byte, substr(0, npos) takes the whole input; with the zero as last
    // byte, the index is empty.
    fuzz::writeFile(documents + "00000001.xml", input.substr(0, zero));
    fuzz::writeFile(documents + "00000001.xml.backup", kBackup);
    fuzz::writeFile(documents + "profiles.xml", zero == std::string::npos ? std::string(kIndex) : input.substr(zero + 1));

    Engine::cFileManager files("", "pack");
    Engine::cResourceManager resources;
    Engine::cString id;
    // Empty until the first profile has loaded, and declared out here so that it outlives that
    // profile's block.
    std::optional<sSnapshot> loaded;
    {
        cProfile profile("user");
        id = profile.getCurrentProfileId();
        // Taken before save(), so the comparison below is with the values as loaded.
        loaded.emplace();
        profile.save();
        bool parsed = false;
        bool fileExists = false;
        cProfile::readCurrentUser(&parsed, &fileExists, false);
        cProfile::readCurrentUser(&parsed, &fileExists, true);
    }
    {
        // The first profile is already destroyed here, so the two objects never exist together.
        cProfile profile("user");
        // What was saved reads back as it was held.
        if (profile.getCurrentProfileId() != id || !loaded->matches())
            std::abort();
        // Deletion waits until the comparison is done, as that needs the loaded values.
        profile.deleteProfile("user");
    }
    return 0;
}
