// PNG and JNG decoding through libmng from memory.

#include "resource/TextureImage.h"

#include "Platform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The shared library, with its full set of functions.
#define MNG_USE_SO
#include <libmng.h>

namespace Engine {

namespace {

// The reader and the canvas of one decode, reached through libmng's user data.
struct sMngReader {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t position = 0;
    uint32_t maxSide = 0;
    bool refused = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0;
    std::vector<uint8_t>* canvas = nullptr;
    std::vector<uint8_t> spareLine;   // for a line outside the canvas
};

sMngReader* readerOf(mng_handle handle) { return static_cast<sMngReader*>(mng_get_userdata(handle)); }

// Every block libmng takes during one decode, so that what it loses on its
// error paths (a broken JPEG stream inside a JNG leaks a row buffer) is freed
// when the decode ends. Decodes run on the main thread only.
struct alignas(16) sBlock {
    sBlock* previous;
    sBlock* next;
};

struct sArena {
    sBlock head{&head, &head};

    ~sArena()
    {
        while (head.next != &head) {
            sBlock* block = head.next;
            head.next = block->next;
            std::free(block);
        }
    }
};

thread_local sArena* t_arena = nullptr;

mng_ptr MNG_DECL allocate(mng_size_t length)
{
    if (!t_arena || length > SIZE_MAX - sizeof(sBlock))
        return nullptr;
    auto* block = static_cast<sBlock*>(std::calloc(1, sizeof(sBlock) + length));
    if (!block)
        return nullptr;
    sBlock& head = t_arena->head;
    block->previous = &head;
    block->next = head.next;
    head.next->previous = block;
    head.next = block;
    return block + 1;
}

void MNG_DECL release(mng_ptr pointer, mng_size_t)
{
    if (!pointer)
        return;
    sBlock* block = static_cast<sBlock*>(pointer) - 1;
    block->previous->next = block->next;
    block->next->previous = block->previous;
    std::free(block);
}

// Makes the arena current for one decode and frees what is left of it.
struct sArenaScope {
    sArena arena;
    sArena* previous;
    sArenaScope() : previous(t_arena) { t_arena = &arena; }
    ~sArenaScope() { t_arena = previous; }
};

mng_bool MNG_DECL readData(mng_handle handle, mng_ptr buffer, mng_uint32 length, mng_uint32p read)
{
    sMngReader* reader = readerOf(handle);
    const size_t left = reader->size - reader->position;
    const size_t count = length < left ? length : left;
    if (count)
        std::memcpy(buffer, reader->bytes + reader->position, count);
    reader->position += count;
    *read = static_cast<mng_uint32>(count);
    return MNG_TRUE;
}

// Sides are refused before libmng allocates anything for them.
mng_bool MNG_DECL processHeader(mng_handle handle, mng_uint32 width, mng_uint32 height)
{
    sMngReader* reader = readerOf(handle);
    if (width == 0 || height == 0 || width > reader->maxSide || height > reader->maxSide) {
        Platform::log("(EE) PNG/JNG size %ux%u outside 1..%u", static_cast<unsigned>(width),
                      static_cast<unsigned>(height), static_cast<unsigned>(reader->maxSide));
        reader->refused = true;
        return MNG_FALSE;
    }
    return MNG_TRUE;
}

mng_ptr MNG_DECL getCanvasLine(mng_handle handle, mng_uint32 line)
{
    sMngReader* reader = readerOf(handle);
    const size_t rowBytes = size_t(reader->width) * reader->bytesPerPixel;
    if (!reader->canvas || line >= reader->height) {
        // libmng never asks for one outside the image it announced; a spare
        // line keeps a broken file from writing elsewhere.
        reader->spareLine.assign(rowBytes ? rowBytes : 4, 0);
        return reader->spareLine.data();
    }
    return reader->canvas->data() + size_t(line) * rowBytes;
}

// libmng insists on stream callbacks; the bytes are already open.
mng_bool MNG_DECL openStream(mng_handle) { return MNG_TRUE; }
mng_bool MNG_DECL closeStream(mng_handle) { return MNG_TRUE; }

mng_uint32 MNG_DECL getTickCount(mng_handle) { return 0; }
mng_bool MNG_DECL setTimer(mng_handle, mng_uint32) { return MNG_TRUE; }
mng_bool MNG_DECL refresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32) { return MNG_TRUE; }

// Releases libmng on every path out.
struct sMngHandle {
    mng_handle handle = nullptr;
    ~sMngHandle()
    {
        if (handle)
            mng_cleanup(&handle);
    }
};

} // namespace

void decodeMngImage(const void* bytes, uint32_t size, uint32_t& width, uint32_t& height,
                    std::vector<uint8_t>& pixels, bool& hasAlpha, uint32_t maxSide)
{
    width = 0;
    height = 0;
    hasAlpha = false;
    pixels.clear();

    sMngReader reader;
    reader.bytes = static_cast<const uint8_t*>(bytes);
    reader.size = bytes ? size : 0;
    reader.maxSide = maxSide;

    sArenaScope arena;   // outlives the handle below
    sMngHandle mng;
    mng.handle = mng_initialize(&reader, allocate, release, MNG_NULL);
    if (!mng.handle)
        throw "Can't initialize LIBMNG.";
    mng_handle h = mng.handle;
    if (mng_setcb_openstream(h, openStream) != MNG_NOERROR || mng_setcb_closestream(h, closeStream) != MNG_NOERROR ||
        mng_setcb_readdata(h, readData) != MNG_NOERROR)
        throw "Error mng_setcb_readdata.";
    if (mng_setcb_gettickcount(h, getTickCount) != MNG_NOERROR)
        throw "Error mng_setcb_gettickcount.";
    if (mng_setcb_settimer(h, setTimer) != MNG_NOERROR)
        throw "Error mng_setcb_settimer.";
    if (mng_setcb_getcanvasline(h, getCanvasLine) != MNG_NOERROR)
        throw "Error mng_setcb_getcanvasline.";
    if (mng_setcb_refresh(h, refresh) != MNG_NOERROR)
        throw "Error mng_setcb_refresh.";
    if (mng_setcb_processheader(h, processHeader) != MNG_NOERROR)
        throw "Error mng_setcb_processheader.";

    const mng_retcode readCode = mng_read(h);
    if (readCode != MNG_NOERROR || reader.refused) {
        mng_int8 severity = 0;
        mng_chunkid chunk = 0;
        mng_uint32 sequence = 0;
        mng_int32 extra1 = 0, extra2 = 0;
        mng_pchar text = nullptr;
        mng_getlasterror(h, &severity, &chunk, &sequence, &extra1, &extra2, &text);
        if (!reader.refused)
            Platform::log("(EE) mng_read: %d %s", static_cast<int>(readCode), text ? text : "");
        throw "Error mng_read.";
    }
    const uint32_t w = mng_get_imagewidth(h);
    const uint32_t ht = mng_get_imageheight(h);
    if (w == 0 || ht == 0 || w > maxSide || ht > maxSide) {
        Platform::log("(EE) PNG/JNG size %ux%u outside 1..%u", static_cast<unsigned>(w), static_cast<unsigned>(ht),
                      static_cast<unsigned>(maxSide));
        throw "Error mng_read.";
    }
    const bool alpha = mng_get_alphadepth(h) >= 2;
    if (mng_set_canvasstyle(h, alpha ? MNG_CANVAS_RGBA8 : MNG_CANVAS_RGB8) != MNG_NOERROR)
        throw "Error mng_read.";

    reader.width = w;
    reader.height = ht;
    reader.bytesPerPixel = alpha ? 4 : 3;
    std::vector<uint8_t> canvas(size_t(w) * ht * reader.bytesPerPixel);
    reader.canvas = &canvas;
    const mng_retcode shown = mng_display(h);
    if (shown != MNG_NOERROR && shown != MNG_NEEDTIMERWAIT)
        throw "Error mng_read.";

    width = w;
    height = ht;
    hasAlpha = alpha;
    pixels.swap(canvas);
}

} // namespace Engine
