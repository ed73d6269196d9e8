/*
 * Works out which store group the build belongs to, loads ad pictures as raw bytes, puts them on
 * widgets and opens store pages. LoadPicture tries the cache folder and then the server, and runs
 * the bytes from either through WholePictureFault, so cut-off or mislabelled data ends as an error
 * text and not as a picture. ShowPicture comes after it and is the step that decodes; it deletes a
 * cached file that fails there, which sends a repeated LoadPicture to the server. The list helpers
 * at the end change the caller's vector in place.
 */
#include "game/ads/ad_picture.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/random.h"
#include "engine/net/web.h"
#include "engine/render/image_probe.h"
#include "engine/ui/widgets.h"
#include "game/ads/mgr_data.h"
#include "game/core/app.h"
#include "game/core/fade_scene.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_language.h"
#include "game/core/mgr_prefab.h"

namespace ads {

namespace {
// Pictures go before other transfers that wait for a free slot.
constexpr int kPicturePriority = 10;
}  // namespace

ChannelGroup CurrentGroup() {
    App* app = App::GetInstance();
    if (!app) return ChannelGroup::None;
    // The free and paid builds of a store share one group. A value without a case leaves the
    // switch and ends as None, the same answer as without an application object.
    switch (app->_ExportType) {
        case ExportType::GoogleFree:
        case ExportType::GooglePaid: return ChannelGroup::Google;
        case ExportType::AmazonFree:
        case ExportType::AmazonPaid: return ChannelGroup::Amazon;
        case ExportType::HuaWeiFree:
        case ExportType::HuaWeiPaid: return ChannelGroup::HuaWei;
        case ExportType::ApplePay: return ChannelGroup::Apple;
    }
    return ChannelGroup::None;
}

int OwnAppId() {
    App* app = App::GetInstance();
    return app ? app->_AppID : 0;
}

bool IsChinese() {
    MgrLanguage* l = App::GetMgrLanguage();
    return l && l->CurrentLanguage() == LanguageType::Chinese;
}

bool RequestsAllowed() {
    MgrData* data = App::GetMgrData();
    return data && data->RequestsAllowed();
}

void PlayButtonPress() {
    if (MgrAudio* a = App::GetMgrAudio()) a->MultPlayAudio("button_press", 1, 1, false);
}

namespace {
bool endsWith(std::string_view s, std::string_view tail) {
    // The length test comes first because the subtraction would wrap around for a shorter name.
    // Case counts: "A.PNG" does not end in ".png".
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Prefers the probe's own reason and uses `otherwise` when the probe objects to nothing. The
// fallback must not be empty, since an empty text means a whole picture to the callers.
std::string refusal(std::span<const uint8_t> b, std::string_view name, const char* otherwise) {
    std::string why = dt::pictureRefusal(b.data(), b.size(), name);
    return why.empty() ? otherwise : why;
}
}  // namespace

std::string WholePictureFault(std::span<const uint8_t> b, std::string_view name) {
    if (b.empty()) return "no bytes at all";
    if (endsWith(name, ".png")) {
        static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        // Something else under the name: the probe says what it is.
        if (b.size() < 8 || !std::equal(sig, sig + 8, b.begin())) return refusal(b, name, "not a PNG picture");
        bool whole = false;
        // Walks the chunks behind the 8-byte signature. A chunk takes 12 bytes besides its data:
        // length, type and checksum, 4 each. The header chunk at 8 holds 13 data bytes, so the
        // next one starts at 8 + 12 + 13 = 33.
        size_t at = 8;
        bool first = true;
        while (at + 12 <= b.size()) {
            const uint32_t len =
                (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
            const std::string_view type(reinterpret_cast<const char*>(b.data() + at + 4), 4);
            // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap,
            // however large a length the file claims.
            if (len > b.size() - at - 12) break;
            if (first && (type != "IHDR" || len != 13)) return "a PNG picture without its header";
            first = false;
            if (type == "IEND") {
                whole = true;
                break;
            }
            at += 12 + len;
        }
        if (!whole) return "a cut-off PNG picture";
    } else if (endsWith(name, ".jpg") || endsWith(name, ".jpeg")) {
        if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return refusal(b, name, "not a JPEG picture");
        // The size test above is what permits indexing the last two bytes. The end marker must be
        // the very end: bytes behind it count as a cut-off picture too.
        if (b[b.size() - 2] != 0xFF || b[b.size() - 1] != 0xD9) return "a cut-off JPEG picture";
    }
    // Reached by pictures that passed the check of their format, and by names with another ending,
    // for which the probe is the only test besides the empty one.
    return dt::pictureRefusal(b.data(), b.size(), name);
}

dt::Routine LoadPicture(dt::Weak<dt::Object> owner, std::string cacheFolder, std::string base, std::string name,
                        std::shared_ptr<Picture> out) {
    // Filled locally and moved into `*out` in one step at each exit, so the caller never sees a
    // half-filled result.
    Picture result;
    MgrData* data = App::GetMgrData();
    const auto local = MgrData::LocalTextureName(name);
    if (data && local) {
        const std::filesystem::path file = data->LocalCachaUrl + cacheFolder + *local;
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) {
            dt::Log::info(file.string());
            auto bytes = dt::Files::readBytes(file);
            // A cached picture that is refused now (cut short on disk, too large, not what its
            // name says) is deleted, so the next refresh fetches it again.
            std::string why = bytes ? WholePictureFault(*bytes, name) : "";
            if (!bytes) {
                dt::Log::warning("ads: cannot read the cached picture " + file.string() + "; asking the server");
            } else if (!why.empty()) {
                // A failed deletion is ignored. Either way control falls through to the request
                // below.
                std::filesystem::remove(file, ec);
                dt::Log::warning("ads: the cached picture " + file.string() + " is refused (" + why + "); deleted");
            } else {
                result.ok = true;
                result.bytes = std::move(*bytes);
                result.source = result.cacheFile = file.string();
                *out = std::move(result);
                co_return;
            }
        }
    }
    result.source = MgrData::TextureAddress(base + "Texture/", name);
    dt::Log::info(result.source);
    dt::Web* web = dt::Web::instance();
    if (!web || base.empty()) {
        result.error = base.empty() ? "no ad server for this store channel" : "no web module";
        *out = std::move(result);
        co_return;
    }
    while (!RequestsAllowed()) co_await dt::NextFrame{};
    // Built only after the wait above, so nothing is sent while the feeds may not be asked.
    dt::WebRequestDef def;
    def.url = result.source;
    def.priority = kPicturePriority;
    auto req = web->send(std::move(def), owner);
    co_await req;
    if (req->ok()) {
        // A transfer that succeeded can still carry an error page or a short body, so the bytes
        // decide about `ok`, not the request alone.
        result.error = WholePictureFault(req->bytes(), name);
        result.ok = result.error.empty();
        if (result.ok) result.bytes.assign(req->bytes().begin(), req->bytes().end());
    } else {
        result.error = req->error();
    }
    *out = std::move(result);
}

bool ShowPicture(dt::UITexture* widget, const Picture& picture) {
    if (!widget) {
        dt::Log::warning("ads: no picture widget for " + picture.source);
        return false;
    }
    if (widget->setTextureFromBytes(picture.bytes.data(), picture.bytes.size(), picture.source)) return true;
    if (!picture.cacheFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(picture.cacheFile, ec);
        dt::Log::warning("ads: the cached picture " + picture.cacheFile + " does not decode; deleted");
    }
    return false;
}

void OpenStoreLink(const std::string& google, const std::string& amazon, const std::string& huawei,
                   const std::string& apple) {
    PlayButtonPress();
    App* app = App::GetInstance();
    const bool kidLock = app && app->_UseKidLock;
    MgrPrefab* prefab = App::GetMgrPrefab();
    std::string link;
    switch (CurrentGroup()) {
        case ChannelGroup::Google: link = google; break;
        case ChannelGroup::Amazon: link = amazon; break;
        case ChannelGroup::HuaWei: link = huawei; break;
        case ChannelGroup::Apple:
            // Runs before the link is checked, so the fade is cleared even when the Apple link
            // turns out to be empty.
            FadeScene::Clear();
            link = apple;
            break;
        case ChannelGroup::None: return;
    }
    // A lock in front of nothing would have the parent solve a sum for no page.
    if (link.empty()) {
        dt::Log::warning("ads: the app has no store page in this channel; the tap opens nothing");
        return;
    }
    if (!kidLock) {
        dt::Platform::openUrl(link);
    } else if (prefab) {
        // The link is captured by value because the callback may run after this function has
        // returned. Without a prefab manager a build with the kid lock opens nothing.
        prefab->ShowNumLock([link] { dt::Platform::openUrl(link); });
    }
}

void ShuffleToFront(std::vector<int32_t>& list, int32_t times) {
    const auto n = static_cast<int32_t>(std::min<int64_t>(std::max(0, times), static_cast<int64_t>(list.size())));
    for (int32_t k = 0; k < n; ++k) {
        // The rotation moves element i to the front and shifts those before it back by one: with i
        // = 2, {7, 8, 9} becomes {9, 7, 8}. One element can be drawn repeatedly, so fewer than n
        // different ones may have moved.
        const int i = dt::Random::range(0, static_cast<int>(list.size()));
        std::rotate(list.begin(), list.begin() + i, list.begin() + i + 1);
    }
}

void TrimRandomly(std::vector<int32_t>& list, int32_t count) {
    // A negative count is treated as 0 and empties the list. The ids that survive keep their
    // order.
    const size_t keep = static_cast<size_t>(std::max(0, count));
    while (list.size() > keep) list.erase(list.begin() + dt::Random::range(0, static_cast<int>(list.size())));
}

void RemoveId(std::vector<int32_t>& list, int32_t id) { std::erase(list, id); }

}  // namespace ads
