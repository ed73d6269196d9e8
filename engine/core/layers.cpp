/*
 * Keeps one process-wide table of 32 layer names, filled on first use, which the look-ups, the
 * renaming and the mask share.
 */
#include "engine/core/layers.h"

#include <array>

namespace dt {
namespace {
std::array<std::string, 32>& table() {
    static std::array<std::string, 32> t = [] {
        std::array<std::string, 32> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return t;
}
}  // namespace

const std::string& Layers::name(int layer) {
    // The result is a reference, so the empty name has to outlive the call.
    static const std::string none;
    return layer >= 0 && layer < 32 ? table()[layer] : none;
}

int Layers::index(const std::string& name) {
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (table()[i] == name) return i;
    return -1;
}

void Layers::setName(int layer, const std::string& name) {
    if (layer >= 0 && layer < 32) table()[layer] = name;
}

uint32_t Layers::mask(std::initializer_list<const char*> names) {
    uint32_t m = 0;
    // With the default names, "Water" and "UI" are 4 and 5, so the mask is 16 | 32 = 48.
    for (const char* n : names)
        if (int i = index(n); i >= 0) m |= 1u << i;
    return m;
}

}  // namespace dt
