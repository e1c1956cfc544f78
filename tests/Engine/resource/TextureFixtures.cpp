/*
 * Builds small pictures and encodes them in memory as RAW, PVR, JPEG, PNG and JNG files for
 * decoders to read back. The RAW and PVR files are written byte by byte through put16 and put32,
 * so their headers can disagree with the data that follows. JPEG and PNG go through libjpeg and
 * libpng, and a JNG is the JPEG output wrapped in chunks by libmng. PVRTC blocks are given row by
 * row and moved to their twiddled places before makePvr puts a header in front. Failures in libpng
 * and libmng become std::runtime_error.
 */
#include "TextureFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
// The shared library, with its full set of functions.
#define MNG_USE_SO
#include <libmng.h>
#include <png.h>

namespace fixtures {

namespace {

// Writes the low byte first whatever the host's byte order: 0x1234 gives 34 12. Bits above 16 are
// dropped.
void put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

sPicture quadrants(uint32_t width, uint32_t height, const sPixel (&colours)[4])
{
    sPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The halves use integer division, so an odd size gives the extra column or row to the
            // right or bottom: a width of 3 has one left column and two right ones.
            const int q = (x >= width / 2 ? 1 : 0) + (y >= height / 2 ? 2 : 0);
            picture.pixels[size_t(y) * width + x] = colours[q];
        }
    return picture;
}

// The sides are stored in 16 bits and pixelBytes is not derived from them, so a caller can ask for
// too few or too many zero bytes on purpose.
std::string makeRawHeader(uint32_t width, uint32_t height, uint8_t format, size_t pixelBytes)
{
    std::string out = "RAW";
    out.push_back(static_cast<char>(format));
    put16(out, width);
    put16(out, height);
    out.append(pixelBytes, '\0');
    return out;
}

std::string makeRaw(const sPicture& picture, uint8_t format)
{
    std::string out = makeRawHeader(picture.width, picture.height, format, 0);
    for (const sPixel& p : picture.pixels) {
        switch (format) {
        // Each channel keeps its top bits: 5-6-5 turns pure red into 31 << 11 = 0xF800.
        case 1: put16(out, ((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3)); break;
        // Four bits per channel with alpha lowest: white with alpha 128 becomes 0xFFF8.
        case 2: put16(out, ((p.r >> 4) << 12) | ((p.g >> 4) << 8) | ((p.b >> 4) << 4) | (p.a >> 4)); break;
        // Alpha keeps only its top bit, so 128 counts as opaque and 127 would not.
        case 3: put16(out, ((p.r >> 3) << 11) | ((p.g >> 3) << 6) | ((p.b >> 3) << 1) | (p.a >> 7)); break;
        default:
            out.push_back(static_cast<char>(p.r));
            out.push_back(static_cast<char>(p.g));
            out.push_back(static_cast<char>(p.b));
            out.push_back(static_cast<char>(p.a));
            break;
        }
    }
    return out;
}

// declaredSize goes into the header unchecked, which lets a file claim more data than it has.
std::string makePvr(uint32_t width, uint32_t height, uint32_t pixelType, const std::string& data, uint32_t declaredSize)
{
    std::string out;
    put32(out, 52);             // header size
    // Height comes before width in this header.
    put32(out, height);
    put32(out, width);
    put32(out, 0);              // mipmaps
    put32(out, 0x8000u | pixelType);   // flags with the pixel type in the low byte
    put32(out, declaredSize);
    put32(out, pixelType == 24 ? 2 : 4);   // bits per pixel
    put32(out, 0);              // red mask
    put32(out, 0);              // green mask
    put32(out, 0);              // blue mask
    put32(out, 0);              // alpha mask
    // Eleven 4-byte fields come before the tag, which puts it at offset 44; with the surface count
    // the header ends at 52.
    out += "PVR!";
    put32(out, 1);              // surfaces
    return out + data;
}

// Morton order by quadrants: in each 2 x 2 step (0,0), (0,1), (1,0), (1,1);
// a wide or tall grid is a row or column of square tiles.
uint32_t twiddle(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    // Both sides must be powers of two, because the halving below reaches every position in a
    // square tile only then.
    const uint32_t side = blocksX < blocksY ? blocksX : blocksY;
    const uint32_t tile = blocksX > blocksY ? x / side : y / side;
    x %= side;
    y %= side;
    uint32_t index = 0;
    for (uint32_t half = side / 2; half > 0; half /= 2) {
        // x gives the higher bit of each pair. In a 4x4 grid, (3, 1) takes quadrant 2 of size 4
        // and then quadrant 3 of size 1: 8 + 3 = 11.
        const uint32_t quadrant = (x >= half ? 2 : 0) + (y >= half ? 1 : 0);
        index += quadrant * half * half;
        x %= half;
        y %= half;
    }
    // Whole tiles before this one are skipped first: in a 4x2 grid, (3, 0) is in tile 1 at index
    // 2, so 4 + 2 = 6.
    return tile * side * side + index;
}

std::string makePvrtcData(uint32_t blocksX, uint32_t blocksY, const std::vector<sPvrtcBlock>& blocksRowMajor)
{
    // The full size is reserved up front because the twiddled order writes blocks out of sequence.
    std::string out(size_t(blocksX) * blocksY * 8, '\0');
    for (uint32_t y = 0; y < blocksY; ++y)
        for (uint32_t x = 0; x < blocksX; ++x) {
            const sPvrtcBlock& block = blocksRowMajor[size_t(y) * blocksX + x];
            std::string words;
            put32(words, block.modulation);
            put32(words, block.colour);
            out.replace(size_t(twiddle(x, y, blocksX, blocksY)) * 8, 8, words);
        }
    return out;
}

std::string encodeJpeg(const sPicture& picture)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The standard handler ends the process on a fatal error, so no failure path is needed below.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and sets the final pointer and size when compression
    // finishes; the caller has to free it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = picture.width;
    info.image_height = picture.height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // Full resolution for every component, set after the defaults that would halve the colour
    // channels. Otherwise neighbouring quadrants would mix in pictures a few pixels wide.
    for (int i = 0; i < info.num_components; ++i) {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(picture.width) * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the source
    // row.
    while (info.next_scanline < info.image_height) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const sPixel& p = picture.at(x, info.next_scanline);
            row[x * 3] = p.r;
            row[x * 3 + 1] = p.g;
            row[x * 3 + 2] = p.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

namespace {

// The io pointer is the output string that encodePng registers with png_set_write_fn.
void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void pngFlush(png_structp) {}

} // namespace

std::string encodePng(const sPicture& picture, bool alpha)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where the structures are freed before
    // the exception leaves.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, picture.width, picture.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const uint32_t channels = alpha ? 4 : 3;
    std::vector<uint8_t> row(size_t(picture.width) * channels);
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const sPixel& p = picture.at(x, y);
            const uint8_t c[4] = {p.r, p.g, p.b, p.a};
            // Copies only the first 3 bytes for RGB, which leaves alpha out.
            std::memcpy(row.data() + x * channels, c, channels);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

struct sJngSink {
    std::string bytes;
};

// libmng expects zeroed memory from this callback, hence calloc.
mng_ptr MNG_DECL jngAlloc(mng_size_t length) { return std::calloc(1, length); }
void MNG_DECL jngFree(mng_ptr p, mng_size_t) { std::free(p); }
mng_bool MNG_DECL jngOpen(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL jngClose(mng_handle) { return MNG_TRUE; }
// The library compares the written count with the length it asked for, so the full length is
// reported back.
mng_bool MNG_DECL jngWrite(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p written)
{
    static_cast<sJngSink*>(mng_get_userdata(handle))->bytes.append(static_cast<const char*>(buffer), length);
    *written = length;
    return MNG_TRUE;
}

void check(mng_retcode code, const char* what)
{
    if (code != MNG_NOERROR)
        throw std::runtime_error(std::string("libmng: ") + what + " failed: " + std::to_string(code));
}

} // namespace

std::string encodeJng(const sPicture& picture)
{
    std::string jpeg = encodeJpeg(picture);
    sJngSink sink;
    // The sink is passed as user data, which is how jngWrite finds the string to append to.
    mng_handle handle = mng_initialize(&sink, jngAlloc, jngFree, MNG_NULL);
    if (!handle)
        throw std::runtime_error("libmng: initialise failed");
    try {
        check(mng_setcb_openstream(handle, jngOpen), "openstream");
        check(mng_setcb_closestream(handle, jngClose), "closestream");
        check(mng_setcb_writedata(handle, jngWrite), "writedata");
        check(mng_create(handle), "create");
        // The four zeros are the alpha fields: a depth of 0 means the image has no alpha channel.
        check(mng_putchunk_jhdr(handle, picture.width, picture.height, MNG_COLORTYPE_JPEGCOLOR, MNG_BITDEPTH_JPEG8,
                                MNG_COMPRESSION_BASELINEJPEG, MNG_INTERLACE_SEQUENTIAL, 0, 0, 0, 0),
              "JHDR");
        // The complete JPEG stream goes into one data chunk.
        check(mng_putchunk_jdat(handle, static_cast<mng_uint32>(jpeg.size()), jpeg.data()), "JDAT");
        check(mng_putchunk_iend(handle), "IEND");
        // Only this call produces bytes; the chunks before it are just collected in the handle.
        check(mng_write(handle), "write");
    } catch (...) {
        // The handle is not owned by any object, so it is released here before the exception goes
        // on.
        mng_cleanup(&handle);
        throw;
    }
    mng_cleanup(&handle);
    return sink.bytes;
}

} // namespace fixtures
