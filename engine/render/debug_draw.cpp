/*
 * Gathers world-space line segments in one shared list until flush() hands them to the renderer's
 * callback. Boxes and circles are split into segments that go through line(), so the list holds
 * nothing else. Registered sources run at the start of a flush while drawing is enabled, and what
 * they queue goes out in that same flush.
 */
#include "engine/render/debug_draw.h"

#include <cmath>
#include <map>
#include <vector>

namespace dt {

namespace {
struct Line {
    Vec2 a, b;
    Color c;
};
bool g_enabled = false;
std::vector<Line> g_lines;
std::map<int, std::function<void()>> g_sources;
int g_nextSource = 0;
}  // namespace

void DebugDraw::setEnabled(bool on) {
    g_enabled = on;
    // Drops what was queued but not yet flushed, so old lines do not appear when drawing is
    // switched on again.
    if (!on) g_lines.clear();
}

bool DebugDraw::enabled() { return g_enabled; }

void DebugDraw::line(Vec2 a, Vec2 b, Color c) {
    if (g_enabled) g_lines.push_back({a, b, c});
}

void DebugDraw::box(Vec2 center, Vec2 size, float degrees, Color c) {
    if (!g_enabled) return;
    float r = degrees * kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
    Vec2 h = size * 0.5f;
    Vec2 local[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    Vec2 w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = center + Vec2{local[i].x * cs - local[i].y * sn, local[i].x * sn + local[i].y * cs};
    for (int i = 0; i < 4; ++i) line(w[i], w[(i + 1) % 4], c);
}

void DebugDraw::circle(Vec2 center, float radius, Color c) {
    if (!g_enabled) return;
    constexpr int kSegments = 24;
    for (int i = 0; i < kSegments; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / kSegments, a1 = 2 * kPi * static_cast<float>(i + 1) / kSegments;
        line(center + Vec2{std::cos(a0), std::sin(a0)} * radius, center + Vec2{std::cos(a1), std::sin(a1)} * radius, c);
    }
}

int DebugDraw::addSource(std::function<void()> fn) {
    int id = ++g_nextSource;
    g_sources[id] = std::move(fn);
    return id;
}

void DebugDraw::removeSource(int id) { g_sources.erase(id); }

void DebugDraw::flush(const std::function<void(Vec2, Vec2, Color)>& drawLine) {
    if (g_enabled) {
        // A source may remove itself (or another) while running: iterate over a copy of the ids.
        std::vector<int> ids;
        for (auto& [id, fn] : g_sources) ids.push_back(id);
        for (int id : ids)
            if (auto it = g_sources.find(id); it != g_sources.end()) {
                // The copy keeps the callable alive while it runs, even if it removes its own
                // entry from the map.
                auto fn = it->second;
                fn();
            }
    }
    std::vector<Line> lines;
    // Emptying the queue first means that a line queued from inside drawLine waits for the next
    // flush instead of changing the vector being walked.
    lines.swap(g_lines);
    for (auto& l : lines) drawLine(l.a, l.b, l.c);
}

size_t DebugDraw::queued() { return g_lines.size(); }

}  // namespace dt
