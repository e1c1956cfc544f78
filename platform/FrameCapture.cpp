/*
 * Moves RGBA images between the GL framebuffer, memory and PNG files in one layout: four bytes a
 * pixel, rows packed without padding, top row first. What readFramebuffer() returns can go
 * straight to writePng(), and readPng() gives the same layout back. Writing fills a temporary file
 * that is renamed over the target only when complete, so a failed write leaves an earlier target
 * as it was.
 */
#include "FrameCapture.h"

#include <GLES/gl.h>
#include <png.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

std::vector<uint8_t> readFramebuffer(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const size_t stride = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(stride * static_cast<size_t>(height));
    // Rows must arrive unpadded. With an alignment of 8, for example, rows of 3 pixels (12 bytes)
    // would be spaced 16 bytes apart and run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    // GL gives the bottom row first: with height 3, output row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(&bottomUp[stride * static_cast<size_t>(height - 1 - y)], stride,
                    &topDown[stride * static_cast<size_t>(y)]);
    return topDown;
}

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
} // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    // A longer buffer is accepted and its extra bytes ignored; a shorter one would be read past
    // its end.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    std::error_code ec;
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);

    // A name of its own beside the target: two writers of one path never share a temporary.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool written = false;
    {
        // Once fdopen() succeeds the FILE owns fd, so only the failure branch closes fd itself.
        FilePtr file(::fdopen(fd, "wb"));
        if (!file) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            file.reset();
            ::unlink(temp.c_str());
            return false;
        }
        // libpng reports errors by jumping back here. The locals this branch reads must not change
        // after setjmp(), and no object with a destructor may be created before png_write_end(),
        // as the jump would skip it.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            file.reset();
            ::unlink(temp.c_str());
            return false;
        }
        png_init_io(png, file.get());
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const size_t stride = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgba.data() + stride * static_cast<size_t>(y));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        // Buffered bytes can still fail to reach the file, and the closer ignores the result of
        // fclose(), so flush before deciding.
        written = std::fflush(file.get()) == 0 && !std::ferror(file.get());
        // The PNG is read by others once it is in place: the same mode as a file created with fopen.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (written)
        std::filesystem::rename(temp, path, ec);
    if (!written || ec) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set before PNG_IMAGE_SIZE, which works the buffer size out from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba = std::move(pixels);
    return true;
}
