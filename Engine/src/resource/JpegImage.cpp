// JPEG decoding through libjpeg from memory.

#include "resource/TextureImage.h"

#include "Platform.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace Engine {

namespace {

// A progressive file with more scans than this is refused: each scan
// re-reads the whole coefficient buffer.
constexpr int kMaxScans = 1000;

struct sJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated = false;
};

// The error exit logs the library's message and leaves the decode.
[[noreturn]] void errorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    Platform::log("%s", message);
    std::longjmp(reinterpret_cast<sJpegError*>(info->err)->jump, 1);
}

// A premature end of the data is a failed decode (the library would fill
// the rest of the picture in); other warnings are ignored.
void emitMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<sJpegError*>(info->err)->truncated = true;
}

void progress(j_common_ptr info)
{
    if (info->is_decompressor) {
        auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        if (decompress->input_scan_number > kMaxScans) {
            Platform::log("JPEG: more than %d scans", kMaxScans);
            std::longjmp(reinterpret_cast<sJpegError*>(info->err)->jump, 1);
        }
    }
}

// The decoding itself, apart from the caller's objects that longjmp must
// not skip the destructors of: everything here is plain data.
bool decode(const unsigned char* bytes, unsigned long size, uint32_t maxSide, std::vector<uint8_t>& pixels,
            uint32_t& width, uint32_t& height)
{
    jpeg_decompress_struct info;
    sJpegError error;
    jpeg_progress_mgr monitor;
    std::memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = errorExit;
    error.manager.emit_message = emitMessage;
    monitor.progress_monitor = progress;

    // Only locals that are not changed after setjmp are read after a jump.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &monitor;
    jpeg_mem_src(&info, bytes, size);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > maxSide ||
        info.image_height > maxSide) {
        Platform::log("JPEG: size %ux%u refused", static_cast<unsigned>(info.image_width),
                      static_cast<unsigned>(info.image_height));
        jpeg_destroy_decompress(&info);
        return false;
    }
#ifdef JCS_EXTENSIONS
    info.out_color_space = JCS_EXT_RGBA;
#else
    info.out_color_space = JCS_RGB;
#endif
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(info.output_width) * 4;
    // The buffer was sized before setjmp's return can be seen again, so a
    // jump from here on leaves it to the caller's clean-up.
    pixels.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
#ifndef JCS_EXTENSIONS
        // Widen RGB to RGBA from the right so nothing is overwritten early.
        for (size_t x = info.output_width; x-- > 0;) {
            row[x * 4 + 3] = 255;
            row[x * 4 + 2] = row[x * 3 + 2];
            row[x * 4 + 1] = row[x * 3 + 1];
            row[x * 4 + 0] = row[x * 3 + 0];
        }
#endif
        if (error.truncated)
            break;
    }
    if (!error.truncated)
        jpeg_finish_decompress(&info);
    const bool ok = !error.truncated;
    if (error.truncated)
        Platform::log("JPEG: the data end before the image");
    width = info.output_width;
    height = info.output_height;
    jpeg_destroy_decompress(&info);
    return ok;
}

} // namespace

bool decodeJpegImage(const void* bytes, uint32_t size, uint32_t& width, uint32_t& height,
                     std::vector<uint8_t>& pixels, uint32_t maxSide)
{
    width = 0;
    height = 0;
    pixels.clear();
    if (!bytes || size == 0)
        return false;
    uint32_t w = 0, h = 0;
    if (!decode(static_cast<const unsigned char*>(bytes), size, maxSide, pixels, w, h)) {
        pixels.clear();
        pixels.shrink_to_fit();
        return false;
    }
    width = w;
    height = h;
    return true;
}

} // namespace Engine
