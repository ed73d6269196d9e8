// A loopback ad server whose replies each test sets, and the game on a fresh engine pointed at
// it: the fixture of the ad cache and ad view tests. The server alone (AdFeed) serves the
// scenario fixtures of the ad views too.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/ads/mgr_data.h"
#include "tests/support/game_fixture.h"
#include "tests/support/loopback.h"

namespace dt::test {

// One reply of the server. A stalled reply holds until the test ends (or 5 s); a truncated one
// announces its whole length and sends half of it; a cut one sends half of it without a length
// and closes the connection, which looks like the end of a whole reply.
struct Reply {
    int status = 200;
    std::string body;
    std::string redirect;  // a Location for a 302
    bool stall = false;
    bool truncate = false;
    bool cut = false;

    Reply() = default;
    Reply(int s, std::string b) : status(s), body(std::move(b)) {}
    static Reply stalled(std::string b) {
        Reply r(200, std::move(b));
        r.stall = true;
        return r;
    }
    static Reply truncated(std::string b) {
        Reply r(200, std::move(b));
        r.truncate = true;
        return r;
    }
    static Reply cutShort(std::string b) {
        Reply r(200, std::move(b));
        r.cut = true;
        return r;
    }
    static Reply redirectTo(std::string url) {
        Reply r(302, "");
        r.redirect = std::move(url);
        return r;
    }
};

std::string makeJpeg(int w, int h);

// The loopback ad server: replies set per path, every request recorded. A fixture mixes it in
// next to its game fixture, starts it in its SetUp and stops it in its TearDown.
class AdFeed {
public:
    // Starts serving; false when the server did not start. Sets `base`.
    bool startFeed();
    // Makes stalled replies give up, then stops the server. Call after the engine is gone: its
    // kept-alive connections would hold the server.
    void stopFeed();

    void put(const std::string& path, Reply r);
    void drop(const std::string& path);
    // Requests seen so far (paths, with "?query" when one was sent), in order.
    std::vector<std::string> requests();
    int hits(const std::string& path);
    void clearRequests();

    // Feeds. A picture stem s names s_en.png and s_cn.png (title button), s_icon.png, s_big.jpg.
    static nlohmann::json item(int app, int version, const std::string& stem, bool icon = true, bool poster = true);
    // Serves this "AdConfig.json" and every picture its entries name.
    void serveConfig(const nlohmann::json& config);
    // Serves "AdConfig.json" with these entries and every picture they name; returns the text.
    std::string serveAd(const std::vector<nlohmann::json>& items);
    static nlohmann::json unit(int app, int version, const std::string& icon);
    // Serves "AdTopConfig.json": the own entry (101) lists `fixed` and `smart` for the Google
    // group, then `units`, each icon served; returns the text.
    std::string serveTop(int type, const std::vector<int>& fixed, const std::vector<int>& smart,
                         const std::vector<nlohmann::json>& units);
    // A small picture of that name's kind (a JPEG for ".jpg", else a PNG), different per name.
    std::string pictureFor(const std::string& name);

    LoopbackServer server;
    std::string base;
    std::atomic<bool> stopping{false};
    std::atomic<int> stalled{0};  // stalled replies being held now

private:
    void serve(const httplib::Request& req, httplib::Response& res);
    std::mutex mutex_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> requests_;
};

// The game on a fresh engine pointed at the loopback ad server.
class AdServerTest : public GameTest, public AdFeed {
protected:
    void SetUp() override;
    void TearDown() override;

    // The application object (created on first use) with short request limits; its first
    // frame starts both refreshes.
    MgrData* data();
    // Steps frames until neither refresh runs; bounded in real time, since requests time out in
    // real time. The bound only ends a hung test: a loaded machine may take many seconds.
    bool settle(std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

    // Files under the data folder, relative, '/'-separated.
    std::set<std::string> files();
    std::string read(const std::string& rel);
    void write(const std::string& rel, const std::string& bytes);
};

}  // namespace dt::test
