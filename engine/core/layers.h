// The 32 object layers, by number and name. Unnamed layers have an empty name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace dt {

class Layers {
public:
    static const std::string& name(int layer);
    // The layer of that name, or -1.
    static int index(const std::string& name);
    static void setName(int layer, const std::string& name);
    // Bit mask of the named layers (unknown names are ignored).
    static uint32_t mask(std::initializer_list<const char*> names);
};

}  // namespace dt
