// What the ad views share: the channel group of the build, the picture loading of icons and
// posters (cache folder first, else the feed's server) and the store-link tap.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

enum class ExportType;

namespace dt {
class UITexture;
}

namespace ads {

// The group of store members a build reads (GoogleAdd, GoogleList, GoogleMaxNum, ...).
enum class ChannelGroup { Google, Amazon, HuaWei, Apple, None };
ChannelGroup CurrentGroup();
// The application object's own app id (0 without one).
int OwnAppId();
bool IsChinese();
// The ad feeds may be asked now (MgrData::RequestsAllowed); false without a data manager.
bool RequestsAllowed();
// "button_press" as a game one-shot.
void PlayButtonPress();

// The outcome of one picture load.
struct Picture {
    bool ok = false;
    std::vector<uint8_t> bytes;
    std::string source;  // the file or address it came from
    std::string error;
    // The cached file the bytes were read from; empty for a download.
    std::string cacheFile;
};

// Why these bytes are not a whole picture of the kind `name` ends in, or empty when they are: a
// ".png" needs every chunk intact from its header to its end chunk, a ".jpg" or ".jpeg" its
// start and end markers, and every picture a header within the decoder's limits
// (dt::pictureRefusal). A reply or a file cut short, an error page or nothing at all is none.
// Decodes nothing: a picture that passes may still fail to decode.
std::string WholePictureFault(std::span<const uint8_t> bytes, std::string_view name);

// Loads the picture `name` of a feed: from the cache folder (`cacheFolder` under the data
// manager's LocalCachaUrl, e.g. "AD/Texture/") when the file stored under that name is there,
// else by a high-priority request of base + "Texture/" + name. Logs where it reads from. Only a
// whole picture (WholePictureFault) is ok; a cached file that is not is deleted (the next
// refresh of the cache fetches it again) and the server asked instead.
// The request belongs to `owner` (cancelled with it). `out` is filled when the routine ends; a
// routine that is dropped leaves it as it was.
dt::Routine LoadPicture(dt::Weak<dt::Object> owner, std::string cacheFolder, std::string base, std::string name,
                        std::shared_ptr<Picture> out);

// Shows the picture on the widget; false (one line naming the source) when it does not decode.
// A cached file that does not decode is deleted, so that the next load asks the server.
bool ShowPicture(dt::UITexture* widget, const Picture& picture);

// The store tap of an icon or poster: "button_press", then the link of the build's group opens
// in the browser at once, or behind the number lock when the build's kid lock is on. The Apple
// group clears the screen fade first. An app without a link in the group opens nothing and
// asks no sum.
void OpenStoreLink(const std::string& google, const std::string& amazon, const std::string& huawei,
                   const std::string& apple);

// At most `times` moves (clamped to the list's length) of an element at a uniformly drawn
// position to the front.
void ShuffleToFront(std::vector<int32_t>& list, int32_t times);
// Removes elements at uniformly drawn positions until the list holds at most max(0, count).
void TrimRandomly(std::vector<int32_t>& list, int32_t count);
// Removes every occurrence of id.
void RemoveId(std::vector<int32_t>& list, int32_t id);

}  // namespace ads
