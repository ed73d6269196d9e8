/*
 * Serves canned ad feeds over loopback HTTP and points a fresh game at them. A test fills replies_
 * through put or the serveConfig, serveAd and serveTop builders; the game's requests then reach
 * serve on the server's threads, which records each one and answers from that map. mutex_ guards
 * the map and the request list, while the atomics stopping and stalled handle replies being held.
 * The server has to run before its address goes into the App overrides, and it stops after the
 * engine.
 */
#include "tests/support/ad_server.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/files.h"
#include "engine/net/web.h"
#include "game/core/app.h"
#include "game/core/mgr_language.h"
#include "tests/support/pictures.h"

namespace dt::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Encodes a plain grey picture in memory. libjpeg allocates the output buffer itself, so it is
// copied into the string before being freed here with free; jpeg_destroy_compress does not release
// it.
std::string makeJpeg(int w, int h) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    // One row serves for the whole picture, as every line is the same: three bytes a pixel, so 12
    // bytes for a width of 4.
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3, 0x80);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

bool AdFeed::startFeed() {
    // A single catch-all GET route: replies are looked up per request, so a test may add or change
    // them while the server runs.
    server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    base = server.serve();
    return !base.empty();
}

void AdFeed::stopFeed() {
    // Set before the shutdown, which waits for running handlers: a stalled one would otherwise
    // hold it until its 5 s are over.
    stopping = true;
    server.shutdown();
}

void AdServerTest::SetUp() {
    GameTest::SetUp();
    // Comes after GameTest::SetUp, which switches reachability off for tests that need no network.
    Web::forceReachable(true);
    engine->addModule(std::make_unique<Web>());
    ASSERT_TRUE(startFeed()) << "the loopback server did not start";
    App::Overrides().adServer = base;
    App::Overrides().exportModel = ExportModel::Debug;  // keeps the log on
}

void AdServerTest::TearDown() {
    // Set before the engine goes, so a handler holding a stalled reply lets go at its next 5 ms
    // look and the engine's transfers are not left waiting on it.
    stopping = true;
    GameTest::TearDown();
    stopFeed();
    Web::forceReachable(std::nullopt);
}

// Replaces an earlier reply for the path. A request that has already copied its reply still gets
// the old one.
void AdFeed::put(const std::string& path, Reply r) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(r);
}

void AdFeed::drop(const std::string& path) {
    std::lock_guard lock(mutex_);
    replies_.erase(path);
}

std::vector<std::string> AdFeed::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Compares whole recorded strings, query included: a request for "/a?x=1" is counted by
// hits("/a?x=1") but not by hits("/a").
int AdFeed::hits(const std::string& path) {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
}

void AdFeed::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void AdFeed::serve(const httplib::Request& req, httplib::Response& res) {
    // The reply is copied out under the lock and used after it is released, so a stalled reply
    // blocks neither other requests nor the test's own calls to put and requests.
    Reply r;
    {
        std::lock_guard lock(mutex_);
        // Recorded with the query but looked up without it: "/a?x=1" is stored as such and
        // answered by the reply put for "/a".
        std::string seen = req.path;
        const size_t q = req.target.find('?');
        if (q != std::string::npos) seen += req.target.substr(q);
        requests_.push_back(seen);
        auto it = replies_.find(req.path);
        if (it == replies_.end()) {
            res.status = 404;
            res.set_content("<html>not here</html>", "text/html");
            return;
        }
        r = it->second;
    }
    // Once the hold ends, by stopping or after 5 s, the reply goes on to be sent like any other.
    // The stalled counter lets a test see that a request is being held.
    if (r.stall) {
        ++stalled;
        const auto giveUp = std::chrono::steady_clock::now() + 5s;
        while (!stopping && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
        --stalled;
    }
    res.status = r.status;
    if (!r.redirect.empty()) {
        res.set_redirect(r.redirect);
        return;
    }
    if (r.truncate) {
        // The provider runs after this function has returned and r is gone, so the lambda shares
        // ownership of the body. For 100 bytes the header announces 100, the first call sends 50,
        // and the second, at offset 50, returns false, which drops the connection.
        auto body = std::make_shared<std::string>(r.body);
        res.set_content_provider(body->size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) return false;  // cut the connection halfway
                                     sink.write(body->data(), body->size() / 2);
                                     return true;
                                 });
        return;
    }
    if (r.cut) {
        auto half = std::make_shared<std::string>(r.body.substr(0, r.body.size() / 2));
        // No length: the body ends where the server closes the connection.
        res.set_content_provider("application/octet-stream", [half](size_t offset, httplib::DataSink& sink) {
            if (offset > 0) return false;
            sink.write(half->data(), half->size());
            return true;
        });
        return;
    }
    res.set_content(r.body, "application/octet-stream");
}

// Shortens the limits on each call, but only when the data manager exists, and sets the language
// to English so that the language-dependent choices of the ad code are the same in every run.
MgrData* AdServerTest::data() {
    MgrData* d = App::GetMgrData();
    // Seconds of real time, as the transfers count them: short enough for a test to wait out,
    // long enough for a loopback server on a loaded machine to answer. A test that wants a
    // request to time out gives that request alone a short limit.
    if (d) {
        d->configTimeout = 6.0f;
        d->textureTimeout = 6.0f;
    }
    if (MgrLanguage* l = App::GetMgrLanguage()) l->SetLanguage(MgrLanguage::LanguageType::English);
    return d;
}

// Needs both the AD and the AIAD refresh to be idle; with no data manager there is nothing to wait
// for, and it counts as settled.
bool AdServerTest::settle(std::chrono::milliseconds limit) {
    step();  // a refresh started on this frame gets going
    return waitUntil(
        [] {
            MgrData* d = App::GetMgrData();
            return !d || (!d->IsCaching(MgrData::AdCacheKind::AD) && !d->IsCaching(MgrData::AdCacheKind::AIAD));
        },
        limit);
}

// Errors go into ec instead of being thrown, so a data folder that does not exist gives an empty
// set.
std::set<std::string> AdServerTest::files() {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataDir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file()) out.insert(fs::relative(it->path(), dataDir).generic_string());
    }
    return out;
}

std::string AdServerTest::read(const std::string& rel) { return Files::readText(dataDir / rel).value_or("<none>"); }

void AdServerTest::write(const std::string& rel, const std::string& bytes) {
    ASSERT_TRUE(Files::writeAtomic(dataDir / rel, bytes));
}

// Picture names are stored without an extension; serveConfig adds ".jpg" to BigAdTexName and
// ".png" to the other three.
json AdFeed::item(int app, int version, const std::string& stem, bool icon, bool poster) {
    return {{"AppID", app},
            {"SortID", 0},
            {"Version", version},
            {"RandomAd", icon},
            {"RandomAdPoster", poster},
            {"TitleButtonTexNameEn", stem + "_en"},
            {"TitleButtonTexNameCn", stem + "_cn"},
            {"BigAdTexName", stem + "_big"},
            {"IconAdTexName", stem + "_icon"}};
}

std::string AdFeed::pictureFor(const std::string& name) {
    // Each picture differs, so a test can tell which one is on disk.
    const uint32_t colour = crc32(reinterpret_cast<const uint8_t*>(name.data()), name.size()) | 0xFF;
    return name.ends_with(".jpg") ? makeJpeg(4, 4) : makePng(2, 2, colour);
}

void AdFeed::serveConfig(const json& config) {
    put("/ad2/AdConfig.json", {200, config.dump()});
    // The config is const, so looking up a key cannot add it: each entry must hold all four
    // picture names as strings.
    for (const json& e : config["ADItemMessages"]) {
        for (const char* key : {"TitleButtonTexNameEn", "TitleButtonTexNameCn", "IconAdTexName"}) {
            const std::string n = e[key].get<std::string>() + ".png";
            put("/ad2/Texture/" + n, {200, pictureFor(n)});
        }
        const std::string p = e["BigAdTexName"].get<std::string>() + ".jpg";
        put("/ad2/Texture/" + p, {200, pictureFor(p)});
    }
}

std::string AdFeed::serveAd(const std::vector<json>& items) {
    json root = {{"Type", 0},
                 {"PosterNum", 4},
                 {"PosterList", json::array()},
                 {"GoogleList", json::array()},
                 {"ADItemMessages", items}};
    serveConfig(root);
    // Dumps the same object that serveConfig has just dumped, so the returned text equals the
    // served body byte for byte.
    return root.dump();
}

json AdFeed::unit(int app, int version, const std::string& icon) {
    return {{"AppID", app}, {"Version", version}, {"iconName", icon}};
}

std::string AdFeed::serveTop(int type, const std::vector<int>& fixed, const std::vector<int>& smart,
                             const std::vector<json>& units) {
    // The own entry comes first in the list and alone carries the two Google lists. Its icon is
    // not served below: a request for "own.png" gets a 404 unless the test puts one.
    json own = unit(101, 1, "own");
    own["GoogleFixedAdList"] = fixed;
    own["GoogleSmartAdList"] = smart;
    json list = json::array({own});
    for (const json& u : units) list.push_back(u);
    json root = {{"Type", type}, {"MaxNum", 3}, {"ADUnitMessages", list}};
    const std::string text = root.dump();
    put("/adtop/AdTopConfig.json", {200, text});
    for (const json& u : units) {
        const std::string n = u["iconName"].get<std::string>() + ".png";
        put("/adtop/Texture/" + n, {200, pictureFor(n)});
    }
    return text;
}

}  // namespace dt::test
