// The platform start from the run options: --seed makes the random
// generators, the C library's and the particle kit's own, repeat.
#include "PlatformStart.h"

#include "Platform.h"
#include "external/Spark/Particles/CRandom.h"

#include "support/LogCapture.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

namespace {

// Three consecutive values from each generator, the C library's in c and the kit's in kit. Two
// runs are equal only when both triples match in the same order.
struct Draws {
    std::array<int, 3> c{};
    std::array<uint32_t, 3> kit{};
    bool operator==(const Draws& o) const { return c == o.c && kit == o.kit; }
};

// Runs a whole platform start with the seed, then draws. The draws must come after startPlatform,
// since that call applies the seed; any draw in between would shift the sequence and change the
// result.
Draws startSeeded(uint32_t seed)
{
    sRunOptions options;
    options.headless = options.headlessForced = true;
    options.seeded = true;
    options.seed = seed;
    EXPECT_TRUE(startPlatform(options));
    Draws d;
    for (int& v : d.c)
        v = std::rand();
    for (uint32_t& v : d.kit)
        v = Engine::GetRandom().Random();
    return d;
}

} // namespace

// The second start with seed 7 happens after the first has already moved both generators on, so
// equality proves that each start seeds them anew. For seed 8 the triples are compared one by one:
// a single inequality of the whole Draws would still hold if one generator ignored the seed.
TEST(PlatformStart, TheSeedRepeatsEveryGenerator)
{
    const Draws first = startSeeded(7);
    const Draws again = startSeeded(7);
    const Draws other = startSeeded(8);
    EXPECT_TRUE(first == again);
    EXPECT_NE(first.kit, other.kit);
    EXPECT_NE(first.c, other.c);
}

TEST(PlatformStart, ABundleThatIsNoFolderStopsTheStart)
{
    LogCapture log;
    TempFolders folders;
    const std::string file = writeWholeFile(folders.root() + "/file", "x");
    // One path does not exist and the other is a regular file, so a plain existence check would
    // let the second one through.
    for (const std::string& bundle : {folders.root() + "/none", file}) {
        SCOPED_TRACE(bundle);
        sRunOptions options;
        options.headless = options.headlessForced = true;
        options.bundleDir = bundle;
        EXPECT_FALSE(startPlatform(options));
        // The log is not cleared between passes, but each message carries its own path, so the
        // first refusal cannot satisfy the second check.
        EXPECT_TRUE(log.contains("(EE) brickguard: the bundle " + bundle + " is not a folder")) << log.text();
    }
    // A refused start leaves the resource path where TempFolders put it.
    EXPECT_EQ(Platform::getResourcePath(), folders.bundle());
}

// A documents folder that cannot be made stops the start before anything is
// set; a missing one is created.
TEST(PlatformStart, ADocumentsFolderThatCannotBeCreatedStopsTheStart)
{
    LogCapture log;
    TempFolders folders;
    const Engine::cString documents = Platform::getDocumentsPath();
    const std::string file = writeWholeFile(folders.root() + "/file", "x");
    // The first path is taken by a regular file; the second would need that file as its parent
    // folder. Creation fails for both.
    for (const std::string& path : {file, file + "/docs"}) {
        SCOPED_TRACE(path);
        sRunOptions options;
        options.headless = options.headlessForced = true;
        options.documentsDir = path;
        EXPECT_FALSE(startPlatform(options));
        // Exactly one error line per refusal. This relies on the clear at the end of each pass.
        EXPECT_EQ(log.count("(EE)"), 1) << log.text();
        EXPECT_TRUE(log.contains("(EE) brickguard: the documents folder " + path + " cannot be created"))
            << log.text();
        EXPECT_EQ(Platform::getDocumentsPath(), documents);
        log.clear();
    }

    sRunOptions options;
    options.headless = options.headlessForced = true;
    // Two levels are missing here, so the start has to create the parent as well as the folder
    // itself.
    options.documentsDir = folders.root() + "/new/docs";
    EXPECT_TRUE(startPlatform(options));
    EXPECT_TRUE(std::filesystem::is_directory(options.documentsDir));
    // The successful start moved the process-wide documents path into the temporary folders, so
    // the saved one is put back for later tests.
    Platform::setDocumentsPath(documents);
}
