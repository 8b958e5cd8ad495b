#include <benchmark/benchmark.h>

#include "engine/RunDecision.h"
#include "model/ChanceIndex.h"

namespace tavlin {
namespace {

// 1,000 chances of mixed kinds, in sorted order (keys, then messages, then one catch-all), as a
// generated configuration holds them.
std::vector<ChancePtr> mixedChances() {
    std::vector<ChancePtr> chances;
    for (int i = 0; i < 500; ++i) {
        chances.push_back(Chance::make(Pattern(Pattern::Kind::key{{i % 100, (i + 1) % 100}}), Decision::make()));
    }
    for (int i = 0; i < 499; ++i) {
        chances.push_back(Chance::make(
            Pattern(Pattern::Kind::message{"/usr/share/applications/app" + std::to_string(i) + "\\.desktop"}), Decision::make()));
    }
    chances.push_back(Chance::make(Pattern(Pattern::Kind::alwaysMatch{}), Decision::make()));
    return chances;
}

void BM_MatchMessageAgainstMixedChances(benchmark::State& state) {
    const auto chances = mixedChances();
    const ActionOutcome outcome(ActionOutcome::message{"/usr/share/applications/app498.desktop"});
    for (auto _ : state) benchmark::DoNotOptimize(firstMatchingChance(chances, outcome));
}
BENCHMARK(BM_MatchMessageAgainstMixedChances)->Unit(benchmark::kMicrosecond);

void BM_MatchUnknownMessageFallsToCatchAll(benchmark::State& state) {
    const auto chances = mixedChances();
    const ActionOutcome outcome(ActionOutcome::message{"/opt/other/app.desktop"});
    for (auto _ : state) benchmark::DoNotOptimize(firstMatchingChance(chances, outcome));
}
BENCHMARK(BM_MatchUnknownMessageFallsToCatchAll)->Unit(benchmark::kMicrosecond);

void BM_MatchKeyAgainstMixedChances(benchmark::State& state) {
    const auto chances = mixedChances();
    const ActionOutcome outcome(ActionOutcome::key{99});
    for (auto _ : state) benchmark::DoNotOptimize(firstMatchingChance(chances, outcome));
}
BENCHMARK(BM_MatchKeyAgainstMixedChances)->Unit(benchmark::kMicrosecond);

// A decision of `count` one-key chances whose last alone takes key 31, as read from the file.
DecisionPtr leafLastDecision(std::int64_t count) {
    std::vector<ChancePtr> chances;
    chances.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i + 1 < count; ++i) {
        const std::int64_t key = i % 49;
        chances.push_back(Chance::make(Pattern(Pattern::Kind::key{{key >= 31 ? key + 1 : key}}), Decision::make()));
    }
    chances.push_back(Chance::make(Pattern(Pattern::Kind::key{{31}}), Decision::make()));
    auto decision = Decision::make({}, std::move(chances));
    decision->freezeForMatching();
    return decision;
}

// Trying every chance, as an edited tree does.
void BM_MatchLeafLastTryingEveryChance(benchmark::State& state) {
    const auto decision = leafLastDecision(state.range(0));
    const ActionOutcome outcome(ActionOutcome::key{31});
    for (auto _ : state) benchmark::DoNotOptimize(firstMatchingChance(decision->chances, outcome));
}
BENCHMARK(BM_MatchLeafLastTryingEveryChance)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMicrosecond);

// Looked up in the decision's index; its size is counted.
void BM_MatchLeafLastIndexed(benchmark::State& state) {
    const auto decision = leafLastDecision(state.range(0));
    const ActionOutcome outcome(ActionOutcome::key{31});
    for (auto _ : state) benchmark::DoNotOptimize(firstMatchingChance(*decision, outcome));
    state.counters["index_bytes"] = static_cast<double>(decision->chanceIndex()->heapBytes());
}
BENCHMARK(BM_MatchLeafLastIndexed)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMicrosecond);

// The first key of a session after the file changed: the index is built, then looked up.
void BM_BuildIndexAndMatchLeafLast(benchmark::State& state) {
    const ActionOutcome outcome(ActionOutcome::key{31});
    DecisionPtr previous; // let go of untimed
    for (auto _ : state) {
        state.PauseTiming();
        previous.reset();
        const auto decision = leafLastDecision(state.range(0));
        state.ResumeTiming();
        benchmark::DoNotOptimize(firstMatchingChance(*decision, outcome));
        previous = decision;
    }
}
BENCHMARK(BM_BuildIndexAndMatchLeafLast)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tavlin
