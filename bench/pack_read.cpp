// Opening, reading and closing small entries of a pack by name, against the
// same files loose (through the file manager, cRealFile and plain POSIX).
// BM_PackAgainstLoose times both through the file manager in one loop and
// reports the time per entry of each and their ratio (pack / loose).

#include "Platform.h"
#include "file/cFileManager.h"
#include "file/cRealFile.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Size of both sets. The whole-set benchmarks multiply their iterations by it to count items, so
// it has to equal the length of packNames, looseNames and loosePaths, which the constructor fills
// in one loop.
const int kFiles = 1000;

// Holds the same contents twice under one temporary directory, once as pack entries and once as
// loose files. Index i means the same content in packNames, looseNames and loosePaths.
struct sSetup {
    std::string root;
    std::string common;
    std::vector<Engine::cString> packNames;
    std::vector<Engine::cString> looseNames;
    // Full paths, for the two benchmarks that open files without the manager; looseNames holds the
    // same files relative to common.
    std::vector<std::string> loosePaths;
    std::unique_ptr<Engine::cFileManager> manager;

    sSetup()
    {
        // mkdtemp writes the final name over the X characters in place, so it needs a writable
        // string, and root can be copied from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "bench-pack-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        fs::create_directories(root + "/bundle");
        fs::create_directories(root + "/documents/bench");
        common = root + "/documents/bench/";

        zipFile zip = zipOpen64((root + "/bundle/bench.pack").c_str(), APPEND_STATUS_CREATE);
        auto add = [&](const std::string& name, const std::string& content) {
            zip_fileinfo info {};
            zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
            zipCloseFileInZip(zip);
        };
        // The directory named in this entry is the one created under documents above, where the
        // loose files are written.
        add("sys/constants.xml", "<constants><game app_directory=\"bench\"/></constants>");
        for (int i = 0; i < kFiles; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "data/file_%04d.xml", i);
            // The value is 150 to 249 characters long, so sizes vary but stay small. For i = 123
            // it is 173 times the letter t, and the whole content is 198 bytes.
            const std::string content = "<item id=\"" + std::to_string(i) + "\" value=\"" +
                                        std::string(150 + i % 100, static_cast<char>('a' + i % 26)) + "\"/>";
            add(name, content);
            packNames.push_back(name);
            // Skipping five characters drops the "data/" prefix: data/file_0007.xml becomes
            // loose/file_0007.xml. The different directory keeps a loose name from matching a pack
            // entry.
            const std::string looseName = std::string("loose/") + (name + 5);
            fs::create_directories(fs::path(common + looseName).parent_path());
            std::ofstream(common + looseName, std::ios::binary) << content;
            looseNames.push_back(looseName);
            loosePaths.push_back(common + looseName);
        }
        // Closing writes the zip's central directory, so it has to happen before the manager below
        // is made to work with the pack.
        zipClose(zip, nullptr);

        Platform::setResourcePath(root + "/bundle");
        Platform::setDocumentsPath(root + "/documents");
        manager = std::make_unique<Engine::cFileManager>("", "pack");
    }
    ~sSetup()
    {
        // The manager goes first, while its files still exist. The error_code overload then keeps
        // a failed removal from throwing out of the destructor.
        manager.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Builds the files on the first call and hands the same set to each later caller. The benchmarks
// call it ahead of their timed loop, so the building is never measured.
sSetup& setup()
{
    static sSetup s;
    return s;
}

// Sizes the buffer from the file and reads with a single call, returning the count that read
// reports. Callers keep one buffer across files, so it stops allocating once it has held the
// largest.
size_t readWhole(Engine::iFile& file, std::vector<char>& buffer)
{
    buffer.resize(file.getSize());
    return file.read(buffer.data(), buffer.size());
}

void BM_PackEntriesByName(benchmark::State& state)
{
    sSetup& s = setup();
    std::vector<char> buffer;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& name : s.packNames) {
            // The pointer lives for one pass of the loop, so letting go of the file is timed along
            // with opening and reading it.
            Engine::FilePtr file(s.manager->open(name));
            bytes += readWhole(*file, buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LooseThroughFileManager(benchmark::State& state)
{
    sSetup& s = setup();
    std::vector<char> buffer;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& name : s.looseNames) {
            Engine::FilePtr file(s.manager->open(name));
            bytes += readWhole(*file, buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LooseRealFile(benchmark::State& state)
{
    sSetup& s = setup();
    std::vector<char> buffer;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& path : s.loosePaths) {
            // Takes the full path directly, which leaves the manager's lookup by name out of the
            // measurement.
            Engine::cRealFile file(path, Engine::iFile::eRead, Engine::iFile::eOpenExisting);
            bytes += readWhole(file, buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LoosePosix(benchmark::State& state)
{
    sSetup& s = setup();
    // The largest content is 274 bytes, so one read into this buffer takes a whole file.
    char buffer[4096];
    size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& path : s.loosePaths) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
            // read returns -1 on failure; the test keeps that from turning into a huge unsigned
            // count.
            bytes += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_PackEntry(benchmark::State& state)
{
    sSetup& s = setup();
    std::vector<char> buffer;
    // Lives outside the loop so that each iteration opens the following entry, going back to 0
    // after 999. One iteration is therefore one item here.
    size_t next = 0;
    for (auto _ : state) {
        Engine::FilePtr file(s.manager->open(s.packNames[next]));
        benchmark::DoNotOptimize(readWhole(*file, buffer));
        next = (next + 1) % s.packNames.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LooseEntry(benchmark::State& state)
{
    sSetup& s = setup();
    std::vector<char> buffer;
    size_t next = 0;
    for (auto _ : state) {
        Engine::FilePtr file(s.manager->open(s.looseNames[next]));
        benchmark::DoNotOptimize(readWhole(*file, buffer));
        next = (next + 1) % s.looseNames.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Both kinds in turns of 1,000 files, so that both see the same machine.
void BM_PackAgainstLoose(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    sSetup& s = setup();
    std::vector<char> buffer;
    Clock::duration pack {}, loose {};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const auto& name : s.packNames) {
            Engine::FilePtr file(s.manager->open(name));
            benchmark::DoNotOptimize(readWhole(*file, buffer));
        }
        // One clock reading ends the pack's turn and starts the loose one, so nothing falls
        // between the two.
        const auto t1 = Clock::now();
        for (const auto& name : s.looseNames) {
            Engine::FilePtr file(s.manager->open(name));
            benchmark::DoNotOptimize(readWhole(*file, buffer));
        }
        loose += Clock::now() - t1;
        pack += t1 - t0;
    }
    // Entries of one kind, not both. With 5 iterations and 20 ms in the pack, 20,000 us / 5,000
    // gives 4 us per entry.
    const double entries = static_cast<double>(state.iterations()) * kFiles;
    const double packUs = std::chrono::duration<double, std::micro>(pack).count() / entries;
    const double looseUs = std::chrono::duration<double, std::micro>(loose).count() / entries;
    state.counters["pack_us"] = packUs;
    state.counters["loose_us"] = looseUs;
    state.counters["ratio"] = looseUs > 0 ? packUs / looseUs : 0;
}

} // namespace

// The unit affects the printed time per iteration, milliseconds where an iteration covers a whole
// set; the pack_us and loose_us counters are in microseconds regardless.
BENCHMARK(BM_PackAgainstLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LooseEntry)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_PackEntriesByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LooseThroughFileManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LooseRealFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoosePosix)->Unit(benchmark::kMillisecond);
