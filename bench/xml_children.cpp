// Walking the 100,000 children of one element by a growing index, as the
// readers of mission files do, against walking them with an iterator.

#include "cXML.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops
// so that building it is not measured.
const Engine::cXML& document()
{
    static const std::unique_ptr<Engine::cXML> doc = [] {
        std::string text = "<places>";
        for (int i = 0; i < 100000; ++i)
            text += "<place position=\"" + std::to_string(i % 1024) + ",300\"/>";
        text += "</places>";
        return std::make_unique<Engine::cXML>(text.data(), static_cast<int>(text.size()));
    }();
    return *doc;
}

void ChildrenByIndex(benchmark::State& state)
{
    const Engine::cXML& doc = document();
    for (auto _ : state) {
        size_t seen = 0;
        // The loop has no bound of its own: it ends when getChild answers false for an index past
        // the last child.
        for (size_t i = 0;; ++i) {
            Engine::iXML* child = nullptr;
            if (!doc.getChild(i, child))
                break;
            seen += child != nullptr;
        }
        benchmark::DoNotOptimize(seen);
    }
    // This count must match the number of places that document() writes, or the items per second
    // are wrong.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(ChildrenByIndex)->Unit(benchmark::kMillisecond);

void ChildrenByIterator(benchmark::State& state)
{
    const Engine::cXML& doc = document();
    for (auto _ : state) {
        size_t seen = 0;
        // The end is asked for again at each step, so that call is part of the measured walk.
        for (auto it = doc.childrenBegin(); it != doc.childrenEnd(); ++it)
            seen += it->second != nullptr;
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(ChildrenByIterator)->Unit(benchmark::kMillisecond);

} // namespace
