// Feeds arbitrary bytes to both ad configuration readers. Besides the sanitizers' checks it
// asserts that a reader only ever accepts text that is a JSON object.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/log.h"
#include "game/ads/ad_config.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dt::Log::setTerminalSink(false);  // every rejected input logs a line
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool ad = AdMessage::parse(text, "fuzz").has_value();
    const bool top = AiAdMessage::parse(text, "fuzz").has_value();
    if (ad || top) {
        auto root = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (root.is_discarded() || !root.is_object()) std::abort();
    }
    return 0;
}
