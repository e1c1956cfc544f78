// The TCP peer's incoming queue: n empty events received without dispatching,
// then dispatched one call at a time. BM_QueueAndDispatch reports the time per
// message; it stays flat as n grows when taking one off the queue costs the
// same at any length.

#include "BeamListener.h"
#include "Internal/TPeer.h"
#include "Logger.h"

#include <benchmark/benchmark.h>

namespace {

class Quiet : public Relay::Beam::BeamListener {
public:
    void onDebugOutput(int, const Relay::Common::JString&) override {}
    void onOperationResponse(const Relay::Beam::ResponseMessage&) override {}
    void onStatusChanged(int) override {}
    void onEvent(const Relay::Beam::EventMessage&) override { ++events; }
    long events = 0;
};

void BM_QueueAndDispatch(benchmark::State& state)
{
    const unsigned char event[] = {0xF3, 0x04, 0x01, 0x00, 0x00};
    Quiet listener;
    Relay::Common::Logger logger;
    Relay::Beam::Internal::TPeer peer(listener, logger);
    const long count = state.range(0);
    for (auto _ : state) {
        for (long i = 0; i < count; ++i)
            peer.onReceived(event, sizeof(event), 0);
        while (peer.dispatchIncomingCommands()) {
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["events"] = static_cast<double>(listener.events);
}

BENCHMARK(BM_QueueAndDispatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
