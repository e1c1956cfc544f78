// Loading a ~1 MB XML document: the document built from text against a bare
// expat parse that builds nothing, and the binary form against the text form.

#include "cXML.h"

#include "../tests/Engine/xml/BinaryXml.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>

// Every heap block the program asks for, so each case can report how many
// blocks one document costs.
namespace {
size_t g_allocations = 0;
} // namespace

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// A layout-like document: screens of widgets with attributes, texts and
// nested items, a few non-ASCII characters, about 1 MB.
const std::string& textDocument()
{
    static const std::string text = [] {
        std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<layout version=\"3\">\n";
        int id = 0;
        while (out.size() < (1u << 20)) {
            out += "  <screen name=\"screen" + std::to_string(id) + "\" anchor=\"4\">\n";
            for (int w = 0; w < 8; ++w, ++id) {
                out += "    <widget id=\"" + std::to_string(id) + "\" pos=\"" + std::to_string(w * 10) +
                       ",20.5\" size=\"64,32\" color=\"FF80C0\" texture=\"gui/button_" +
                       std::to_string(w) + ".png\">\n";
                out += "      <text>Caf\xC3\xA9 number " + std::to_string(id) + " &amp; more</text>\n";
                out += "      <item kind=\"a\" value=\"1\"/><item kind=\"b\" value=\"2\"/>\n";
                out += "    </widget>\n";
            }
            out += "  </screen>\n";
        }
        return out + "</layout>\n";
    }();
    return text;
}

const std::string& binaryDocument()
{
    static const std::string binary = [] {
        const std::string& text = textDocument();
        const Engine::cXML doc(text.data(), static_cast<int>(text.size()));
        return toBinaryXml(doc);
    }();
    return binary;
}

// Heap blocks per iteration.
class cAllocationCount {
public:
    explicit cAllocationCount(benchmark::State& state) : m_state(state), m_start(g_allocations) {}
    ~cAllocationCount()
    {
        if (m_state.iterations() > 0)
            m_state.counters["allocs"] = static_cast<double>(g_allocations - m_start) /
                                         static_cast<double>(m_state.iterations());
    }

private:
    benchmark::State& m_state;
    size_t m_start;
};

void XMLCALL onStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL onEnd(void*, const XML_Char*) {}
void XMLCALL onText(void*, const XML_Char*, int) {}

bool bareExpat(const std::string& text)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

bool documentFromText(const std::string& text)
{
    const Engine::cXML doc(text.data(), static_cast<int>(text.size()));
    return doc.isLoaded();
}

bool documentFromBinary(const std::string& binary)
{
    return Engine::cXML::fromBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size())->isLoaded();
}

void BM_BareExpat(benchmark::State& state)
{
    const std::string& text = textDocument();
    const cAllocationCount count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareExpat(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DocumentFromText(benchmark::State& state)
{
    const std::string& text = textDocument();
    const cAllocationCount count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(documentFromText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DocumentFromBinary(benchmark::State& state)
{
    const std::string& binary = binaryDocument();
    const cAllocationCount count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(documentFromBinary(binary));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * binary.size()));
}

// The constructor alone; the document is deleted outside the timed part.
void BM_DocumentFromTextLoadOnly(benchmark::State& state)
{
    const std::string& text = textDocument();
    const cAllocationCount count(state);
    for (auto _ : state) {
        auto doc = std::make_unique<Engine::cXML>(text.data(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(doc->isLoaded());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DocumentFromBinaryLoadOnly(benchmark::State& state)
{
    const std::string& binary = binaryDocument();
    const cAllocationCount count(state);
    for (auto _ : state) {
        auto doc = Engine::cXML::fromBinary(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
        benchmark::DoNotOptimize(doc->isLoaded());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * binary.size()));
}

// The deletion alone; the document is built outside the timed part.
void BM_DocumentFromTextDeleteOnly(benchmark::State& state)
{
    const std::string& text = textDocument();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Engine::cXML>(text.data(), static_cast<int>(text.size()));
        state.ResumeTiming();
        doc.reset();
    }
}

} // namespace

// The thread's processor time, so that other work on the machine does not
// count.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A bare expat parse and a document load plus delete of the same bytes in
// turns, each on the thread's clock: their ratio, measured in one loop.
void BM_TextAgainstBareExpat(benchmark::State& state)
{
    const std::string& text = textDocument();
    double bare = 0.0, document = 0.0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(bareExpat(text));
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(documentFromText(text));
        const double t2 = threadSeconds();
        bare += t1 - t0;
        document += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["expat_ms"] = bare * 1e3 / n;
    state.counters["document_ms"] = document * 1e3 / n;
    state.counters["ratio"] = bare > 0.0 ? document / bare : 0.0;
}

BENCHMARK(BM_BareExpat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextAgainstBareExpat)->Unit(benchmark::kMillisecond);
// Load and delete, as a document is used.
BENCHMARK(BM_DocumentFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentFromBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentFromTextLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentFromBinaryLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentFromTextDeleteOnly)->Unit(benchmark::kMillisecond);
