// A loose file of the writable folder is outside input: read it through the
// scrambled container in random pieces, then write it back and read it again.

#include "FuzzFolders.h"
#include "file/cCryptFile.h"
#include "file/cRealFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Engine::cCryptFile;
using Engine::cRealFile;
using Engine::iFile;

namespace {

std::string s_root;

// Aborts rather than asserts, so a failed check stops the fuzzer in builds with NDEBUG too.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Piece sizes from 1 to 17, from a small generator seeded by the input.
struct Pieces {
    uint32_t state;
    // The shift binds tighter than the mask, so this takes bits 16 to 19 of the new state, 0 to
    // 15. Seed 1 gives state 1103527590, then 16838 and 6, so size() answers 7.
    size_t next() { return (state = state * 1103515245u + 12345u) >> 16 & 15u; }
    size_t size() { return next() + 1; }
};

std::unique_ptr<cCryptFile> open(const std::string& path, int disposition)
{
    return std::make_unique<cCryptFile>(std::make_unique<cRealFile>(path, iFile::eRead | iFile::eWrite, disposition));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_root = fuzz::makeTempFolders("fuzz-crypt");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte only seeds the piece sizes; the rest, possibly nothing, is the file's
    // content.
    Pieces pieces {data[0]};
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string input = s_root + "/input.dat";
    const std::string copy = s_root + "/copy.dat";
    if (FILE* out = std::fopen(input.c_str(), "wb")) {
        std::fwrite(content.data(), 1, content.size(), out);
        std::fclose(out);
    }

    std::string whole;
    {
        auto file = open(input, iFile::eOpenExisting);
        const bool marked = file->isEncrypted();
        const uint32_t reported = file->getSize();
        // A marked file reports 4 bytes less than it holds: 10 bytes on disk read as 6.
        check(reported == (marked ? content.size() - 4 : content.size()));
        // Asks for 8 bytes more than reported, so a read that runs past the reported end shows up
        // as a wrong size.
        whole.resize(reported + 8);
        whole.resize(file->read(whole.data(), whole.size()));
        check(whole.size() == reported);
        if (!marked)
            check(whole == content);

        // The whole read left the position at the end. Reading again in pieces must give the same
        // bytes wherever the pieces split.
        file->seek(0, 0);
        std::string split;
        std::vector<char> buffer(32);
        while (size_t n = file->read(buffer.data(), pieces.size()))
            split.append(buffer.data(), n);
        check(split == whole);
    }

    {
        // The block closes the copy before it is opened again for reading.
        auto file = open(copy, iFile::eCreateAlways);
        for (size_t done = 0; done < whole.size();) {
            const size_t n = std::min(pieces.size(), whole.size() - done);
            check(file->write(whole.data() + done, n) == n);
            done += n;
        }
    }
    {
        auto file = open(copy, iFile::eOpenExisting);
        // The written copy is marked whenever it has content, even if the input was not; an empty
        // one stays unmarked.
        check(file->isEncrypted() == !whole.empty());
        std::string back(whole.size() + 8, '\0');
        back.resize(file->read(back.data(), back.size()));
        check(back == whole);
    }
    std::remove(input.c_str());
    std::remove(copy.c_str());
    return 0;
}
