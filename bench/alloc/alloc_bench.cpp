// Heap allocations of steady frames of the running game, counted by replacing malloc and its
// kin in this executable (so C libraries' allocations count too, not only operator new).
//
// Each play loads a scene headless and runs it with the touches it measures up to its first
// measured frame (bench/support/scene_play.h), so that every buffer has grown to its working
// size, then counts the allocations of its measured frames. Counters: allocations per frame and
// the most in one frame, bytes per frame, and the allocations split into those of the engine's
// render stage and all the others.
//
// DT_ALLOC_TRACE=N (environment) also prints the N call stacks that allocated most in the
// counted frames, as return addresses with the nearest exported symbol; resolve the rest with
// `addr2line -f -C -e <binary> <offset>`.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cxxabi.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/scene_play.h"
#include "engine/core/log.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

struct Counter {
    bool on = false;
    bool tracing = false;
    size_t count = 0, bytes = 0;
    size_t inRender = 0;  // of count: made in the engine's render stage
};
Counter g_counter;

constexpr int kDepth = 24;
constexpr size_t kMaxTraces = 200000;
std::array<std::array<void*, kDepth>, kMaxTraces>* g_traces = nullptr;
size_t g_traced = 0;
thread_local bool t_inHook = false;

void note(size_t n) {
    if (!g_counter.on || t_inHook) return;
    ++g_counter.count;
    g_counter.bytes += n;
    if (dt::Engine::exists() && dt::Engine::current().stage() == dt::Engine::Stage::Render) ++g_counter.inRender;
    if (g_counter.tracing && g_traced < kMaxTraces) {
        t_inHook = true;
        auto& slot = (*g_traces)[g_traced++];
        slot.fill(nullptr);
        backtrace(slot.data(), kDepth);
        t_inHook = false;
    }
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
    note(n);
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    note(a * b);
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    note(n);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t a, size_t n) {
    note(n);
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    note(n);
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    note(n);
    void* p = __libc_memalign(a, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

std::string describe(void* addr) {
    Dl_info info{};
    char buf[512];
    if (!dladdr(addr, &info) || !info.dli_fname) {
        std::snprintf(buf, sizeof buf, "%p", addr);
        return buf;
    }
    const char* file = std::strrchr(info.dli_fname, '/');
    file = file ? file + 1 : info.dli_fname;
    auto offset = reinterpret_cast<uintptr_t>(addr) - reinterpret_cast<uintptr_t>(info.dli_fbase);
    std::string name = "?";
    if (info.dli_sname) {
        int status = 0;
        char* d = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        name = status == 0 && d ? d : info.dli_sname;
        std::free(d);
        if (name.size() > 110) name = name.substr(0, 110) + "...";
    }
    std::snprintf(buf, sizeof buf, "%s+0x%lx %s", file, static_cast<unsigned long>(offset), name.c_str());
    return buf;
}

void printTraces(int top, int frames) {
    std::map<std::vector<void*>, size_t> byStack;
    for (size_t i = 0; i < g_traced; ++i) {
        // Skip backtrace's own frame and the hook.
        std::vector<void*> key((*g_traces)[i].begin() + 2, (*g_traces)[i].end());
        ++byStack[key];
    }
    std::vector<std::pair<size_t, std::vector<void*>>> sorted;
    for (auto& [k, n] : byStack) sorted.emplace_back(n, k);
    std::sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.first > y.first; });
    for (int i = 0; i < top && i < static_cast<int>(sorted.size()); ++i) {
        std::printf("--- %.1f allocations a frame\n", static_cast<double>(sorted[i].first) / frames);
        for (void* a : sorted[i].second)
            if (a) std::printf("    %s\n", describe(a).c_str());
    }
}

// Idle scenes from frame 120, walks from frame 180 (a finger down since 120), the e_2 walk over
// the river from frame 300 to 600, the pop-ups once they have settled.
const dtbench::ScenePlay kPlays[] = {
    {"title", "title", dtbench::Play::Idle, 120, 120},
    {"title+page+lock", "title", dtbench::Play::NumLock, 300, 120},
    {"select", "select", dtbench::Play::Idle, 120, 120},
    {"e_1", "e_1", dtbench::Play::Idle, 120, 120},
    {"e_1+leave", "e_1", dtbench::Play::LeaveLevel, 240, 120},
    {"e_2", "e_2", dtbench::Play::Idle, 120, 120},
    {"e_3", "e_3", dtbench::Play::Idle, 120, 120},
    {"e_4", "e_4", dtbench::Play::Idle, 120, 120},
    {"e_1 walk", "e_1", dtbench::Play::Walk, 180, 120},
    {"e_2 river", "e_2", dtbench::Play::Walk, 300, 300},
    {"e_3 walk", "e_3", dtbench::Play::Walk, 180, 120},
    {"e_4 walk", "e_4", dtbench::Play::Walk, 180, 120},
};

void runPlay(benchmark::State& state, const dtbench::ScenePlay& p) {
    dt::Log::setTerminalSink(false);
    auto engine = dtbench::makeHeadlessGame(1280, 720);
    if (std::string why = dtbench::startPlay(*engine, p); !why.empty()) {
        state.SkipWithError(why.c_str());
        engine.reset();
        dt::Log::setTerminalSink(true);
        return;
    }
    const char* trace = std::getenv("DT_ALLOC_TRACE");
    int top = trace ? std::atoi(trace) : 0;
    if (top > 0) {
        g_traces = new std::array<std::array<void*, kDepth>, kMaxTraces>;
        void* warm[4];
        backtrace(warm, 4);  // loads the unwinder before counting
        g_counter.tracing = true;
    }
    g_counter.count = g_counter.bytes = g_counter.inRender = 0;
    g_traced = 0;
    int frames = 0;
    size_t most = 0;
    for (auto _ : state) {
        const size_t before = g_counter.count;
        g_counter.on = true;
        engine->step(1);
        g_counter.on = false;
        most = std::max(most, g_counter.count - before);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(g_counter.count) / frames;
    state.counters["most_in_a_frame"] = static_cast<double>(most);
    state.counters["bytes_per_frame"] = static_cast<double>(g_counter.bytes) / frames;
    state.counters["in_render_stage"] = static_cast<double>(g_counter.inRender) / frames;
    state.counters["elsewhere"] = static_cast<double>(g_counter.count - g_counter.inRender) / frames;
    if (top > 0) {
        g_counter.tracing = false;
        std::printf("=== %s: %zu allocations in %d frames\n", p.name, g_counter.count, frames);
        printTraces(top, frames);
        delete g_traces;
        g_traces = nullptr;
    }
    engine.reset();
    dt::Log::setTerminalSink(true);
}

}  // namespace

int main(int argc, char** argv) {
    // Each play counts exactly its frames: from its first measured frame on, one per iteration.
    for (const dtbench::ScenePlay& p : kPlays)
        benchmark::RegisterBenchmark(("BM_SteadyFrameAllocations/" + std::string(p.name)).c_str(),
                                     [&p](benchmark::State& st) { runPlay(st, p); })
            ->Iterations(p.frames)
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
