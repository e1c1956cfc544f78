// sparkatlas: packs PNG images into a particle atlas file.
//
//   sparkatlas [--padding N] [--max-side N] OUTPUT.atlas SHAPE...
//
// SHAPE is IMAGE.png (one frame, the shape named after the file, lower-cased,
// without folder and extension) or NAME=IMAGE.png[,IMAGE.png...] (the frames
// in order).

#include "SparkAtlasPacker.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Decodes one PNG through libpng's simplified API into tightly packed RGBA bytes, four per pixel,
// the size packAtlas insists on. Failures reported by libpng become an AtlasError that starts with
// the path.
sparkatlas::Image readPng(const std::string& path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        throw sparkatlas::AtlasError("'" + path + "': " + png.message);
    // Must be set between the two read calls: the first fills in the file's own format, and this
    // asks for conversion to RGBA. PNG_IMAGE_SIZE below also depends on it.
    png.format = PNG_FORMAT_RGBA;
    if (png.width == 0 || png.height == 0 || png.width > 16384 || png.height > 16384) {
        png_image_free(&png);
        throw sparkatlas::AtlasError("'" + path + "': size out of range");
    }
    sparkatlas::Image image;
    image.width = png.width;
    image.height = png.height;
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        // Copied first, because the message lives inside the struct that is about to be released.
        const std::string message = png.message;
        png_image_free(&png);
        throw sparkatlas::AtlasError("'" + path + "': " + message);
    }
    return image;
}

std::string lowered(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Accepts 0 to 65536 with nothing after the digits; "12px" leaves end at 'p' and throws. The
// tighter limits on padding and side are packAtlas's job.
uint32_t number(const std::string& text, const char* what)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end || v > 65536)
        throw sparkatlas::AtlasError(std::string("bad ") + what + " '" + text + "'");
    return uint32_t(v);
}

int usage()
{
    std::cerr << "usage: sparkatlas [--padding N] [--max-side N] OUTPUT.atlas IMAGE.png|NAME=IMAGE.png[,IMAGE.png...]...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        sparkatlas::Options options;
        std::vector<std::string> args(argv + 1, argv + argc);
        size_t i = 0;
        // Options count only before the output name. Each one takes the next argument as its
        // value, hence the check for i + 1 and the extra ++i inside the branches.
        for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
            if (i + 1 >= args.size())
                return usage();
            if (args[i] == "--padding")
                options.padding = number(args[++i], "padding");
            else if (args[i] == "--max-side")
                options.maxSide = number(args[++i], "largest side");
            else
                return usage();
        }
        // At least an output and one shape must remain.
        if (args.size() - i < 2)
            return usage();
        const std::string output = args[i++];

        std::vector<sparkatlas::ShapeInput> shapes;
        for (; i < args.size(); ++i) {
            const std::string& arg = args[i];
            sparkatlas::ShapeInput shape;
            std::string files;
            // The first '=' decides the form. "fx/Smoke.png" gives the shape "smoke", while
            // "Puff=a.png,b.png" keeps its name as typed and gets two frames.
            const size_t equals = arg.find('=');
            if (equals == std::string::npos) {
                shape.name = lowered(std::filesystem::path(arg).stem().string());
                files = arg;
            } else {
                shape.name = arg.substr(0, equals);
                files = arg.substr(equals + 1);
            }
            // Empty pieces between commas are skipped; if no file is left, packAtlas refuses the
            // shape for having no frames.
            std::stringstream list(files);
            for (std::string file; std::getline(list, file, ',');)
                if (!file.empty())
                    shape.frames.push_back(readPng(file));
            shapes.push_back(std::move(shape));
        }

        const std::vector<uint8_t> bytes = sparkatlas::packAtlas(shapes, options);
        // Written beside the output under a temporary name, then renamed into place.
        const std::string temporary = output + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            // A failed open or write leaves the stream in a failed state, so this one test covers
            // them too. The enclosing block closes the file before the rename.
            if (!out.flush())
                throw sparkatlas::AtlasError("cannot write '" + temporary + "'");
        }
        std::error_code error;
        std::filesystem::rename(temporary, output, error);
        if (error) {
            std::filesystem::remove(temporary, error);
            throw sparkatlas::AtlasError("cannot write '" + output + "'");
        }
        size_t frames = 0;
        for (const auto& s : shapes)
            frames += s.frames.size();
        // The size words follow the two tables.
        const size_t sizeAt = 8 + 12 * shapes.size() + 16 * frames;
        // Reads back a little-endian word as put32 wrote it, since packAtlas returns only the
        // bytes and not the page size.
        auto word = [&bytes](size_t at) {
            return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24;
        };
        const uint32_t width = word(sizeAt), height = word(sizeAt + 4);
        std::cout << "sparkatlas: " << output << ": " << shapes.size() << " shapes, " << frames << " frames, "
                  << width << "x" << height << "\n";
        return 0;
    } catch (const std::exception& e) {
        // Exit code 1 means the work failed; 2, from usage(), means the command line was
        // malformed.
        std::cerr << "sparkatlas: " << e.what() << "\n";
        return 1;
    }
}
