// Web requests: HTTP(S) GET and form POST, and reads of local files by file:// address.
//
// Network transfers run on a thread of the Web module, so that no name look-up, connect or
// cancel ever holds up a frame; reads of local files run within the poll. The module hands the
// outcomes over once a frame in its pollInput hook (the first stage of the frame): requests
// finish, and their callbacks run, only there, on the main thread. A routine that awaits a
// request resumes in the routine stage of the frame in which it finished.
//
//   auto req = Web::instance()->get(url, Weak<Object>(this), [](WebRequest& r) {
//       if (r.ok()) use(r.text()); else Log::warning(r.url() + ": " + r.error());
//   });
//   ... or in a routine:   co_await req;
//
// Safety rules every request gets: a connect timeout, a total timeout and a cap on the reply
// size (WebSettings, overridable per request); HTTP statuses outside 200-299 are errors; TLS
// certificates and host names are always verified; redirects are followed a few times and only
// to http or https. file:// addresses are refused unless the request allows a local file.
//
// Ownership: a request is started for an owner object. When the owner is destroyed the
// transfer is cancelled and its callback never runs. Destroying the Web module cancels every
// request without waiting for any name look-up. A cancelled request reads as done, with the error "cancelled", so
// nothing that waits for it waits forever. The returned shared_ptr may be kept or dropped freely; dropping it does not
// cancel the transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace dt {

// Limits for requests that do not set their own. Read when a transfer starts. Timeouts below
// 1 ms count as 1 ms: no request goes without a limit.
struct WebSettings {
    double connectTimeout = 10;  // seconds to connect (name look-up, TCP, TLS)
    double totalTimeout = 30;    // seconds for the whole transfer, redirects included
    size_t maxReplyBytes = 16u * 1024 * 1024;
    int maxRedirects = 5;
    int maxConcurrent = 6;  // transfers running at once; the rest wait, higher priority first
};

// Form fields in the order they are sent (application/x-www-form-urlencoded).
using WebForm = std::vector<std::pair<std::string, std::string>>;

enum class WebMethod { Get, PostForm };

// Everything one request needs; made like a plain definition struct and handed to Web::send.
struct WebRequestDef {
    std::string url;
    WebMethod method = WebMethod::Get;
    WebForm form;  // PostForm only
    // Higher goes first when several wait for a free slot; equal priorities keep their order.
    int priority = 0;
    // Also accept a file:// address (never followed to by a redirect).
    bool allowLocalFile = false;
    // Override the module's settings for this request.
    std::optional<double> connectTimeout;
    std::optional<double> totalTimeout;
    std::optional<size_t> maxReplyBytes;
};

class Web;

// The state and result of one request. Filled by the Web module; read-only for everyone else.
class WebRequest : public AsyncOperation {
public:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}

    bool isDone() const override { return done_; }
    // 0..1 while running when the reply size is known (else 0), 1 once done.
    float progress() const override { return done_ ? 1.0f : progress_; }

    const std::string& url() const { return url_; }
    // Done without an error.
    bool ok() const { return done_ && error_.empty(); }
    // Empty while running and on success; otherwise a one-line reason ("HTTP 404", "cancelled",
    // the web library's message, ...).
    const std::string& error() const { return error_; }
    // The final HTTP status; 0 when none was received (also for file:// reads).
    long status() const { return status_; }
    // The reply body. Complete on success; kept after an HTTP status error (the server's whole
    // reply); empty after any other error, so a cut-off reply is never mistaken for data.
    const std::string& text() const { return body_; }
    std::span<const uint8_t> bytes() const { return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()}; }

    // Ends the request now (done, error "cancelled"); its callback will not run. No effect on
    // a request that is already done.
    void cancel();
    bool cancelled() const { return cancelled_; }

private:
    friend class Web;
    std::string url_;
    std::string error_;
    std::string body_;
    long status_ = 0;
    float progress_ = 0;
    bool done_ = false;
    bool cancelled_ = false;
};

class Web : public EngineModule {
public:
    // Runs once when the request is done, in pollInput; never after a cancel, the owner's
    // destruction or the module's destruction.
    using Callback = std::function<void(WebRequest&)>;

    explicit Web(WebSettings settings = {});
    ~Web() override;
    Web(const Web&) = delete;
    Web& operator=(const Web&) = delete;

    // The current engine's Web module, or nullptr when there is none.
    static Web* instance();

    // Queues a request; it starts at the next poll. Every outcome, also a malformed address, is
    // reported at a poll, never inside this call. The owner may be an empty handle: the
    // request then belongs to nobody and runs until it ends or is cancelled.
    std::shared_ptr<WebRequest> send(WebRequestDef def, Weak<Object> owner, Callback done = {});
    std::shared_ptr<WebRequest> get(std::string url, Weak<Object> owner, Callback done = {});
    std::shared_ptr<WebRequest> postForm(std::string url, WebForm form, Weak<Object> owner, Callback done = {});

    // The defaults for transfers that start from now on (tests shorten them).
    WebSettings& settings();
    size_t runningCount() const;
    size_t waitingCount() const;

    // Whether the network looks reachable: a non-loopback interface is up and running. A forced
    // value (tests, a developer switch) replaces the check until reset with nullopt.
    static bool reachable();
    static void forceReachable(std::optional<bool> forced);

    // Percent-encoding of everything but the unreserved characters A-Z a-z 0-9 - . _ ~
    // (a space becomes %20). unescape decodes %XX in either case and leaves every other
    // character, and malformed escapes, as they are.
    static std::string escape(std::string_view text);
    static std::string unescape(std::string_view text);

    void pollInput() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dt
