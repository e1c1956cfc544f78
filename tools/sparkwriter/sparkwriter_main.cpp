// sparkwriter in.xml out.spark: writes an effect library file from its
// description (format in SparkWriter.h).

#include "SparkWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Cuts at the last slash: "fx/in.xml" gives "fx", a bare "in.xml" gives ".". main passes the
// result on as the base for relative image paths.
std::string folderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // For "/in.xml" the slash is at 0, where substr would return an empty string instead of the
    // root.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes the bytes to a temporary name beside the target, then renames it
// into place, so a failed run never leaves a half-written file.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    // rename cannot cross file systems, hence the target's own directory; the process id keeps
    // simultaneous runs apart.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        error = "cannot create '" + temporary + "': " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Buffered bytes may fail to reach the disk only at flush or close. Each call stands before
    // "&& ok" so that it still runs after an earlier failure and the stream gets closed.
    ok = (std::fflush(out) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

// Exit status: 2 for a wrong argument count, 1 for a reported failure, 0 once the output is in
// place.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: sparkwriter in.xml out.spark\n";
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "sparkwriter: cannot read '" << input << "'\n";
        return 1;
    }
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // All bytes are built in memory first, so a rejected description leaves an existing output
        // file untouched.
        const std::vector<uint8_t> bytes = sparkwriter::writeSparkFromXml(xml, folderOf(input));
        std::string error;
        if (!writeFile(output, bytes, error)) {
            std::cerr << "sparkwriter: " << error << "\n";
            return 1;
        }
    } catch (const sparkwriter::SparkWriterError& e) {
        std::cerr << "sparkwriter: " << input << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
