// The Web module on libcurl's multi interface, with a network thread of the module.
//
// The main thread keeps the requests: it queues them, applies the cap and the priorities,
// notices abandoned ones, and once a frame (pollInput) hands finished replies to their requests
// and callbacks. The network thread owns the curl handles of every network transfer: it starts,
// advances, ends and cancels them and sleeps in curl_multi_poll in between. Name look-ups,
// connects, TLS handshakes and cancels of transfers stuck in any of them (curl's resolver thread
// may wait half a minute for a name server that never answers) so cost the main thread nothing;
// the two sides meet only in short sections under one mutex. Reads of local files (file://)
// wait for no network: they run on the main thread as before, within the poll that starts them.
#include <curl/curl.h>

#include <strings.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/core/log.h"
#include "engine/net/web.h"

namespace dt {
namespace {

bool initCurl() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

long toMillis(double seconds) {
    // curl reads 0 as "no limit": a non-positive (or NaN) setting must not switch it off.
    const double ms = seconds * 1000.0;
    if (!(ms >= 1.0)) return 1;
    return ms >= 1e12 ? 1000000000000L : static_cast<long>(ms);
}

std::string encodeForm(const WebForm& form) {
    std::string body;
    for (const auto& [name, value] : form) {
        if (!body.empty()) body += '&';
        body += Web::escape(name);
        body += '=';
        body += Web::escape(value);
    }
    return body;
}

// How long the module's destruction waits for the network thread to end. Cancels never wait for
// a name look-up, so the thread ends within milliseconds; past this bound it is left to end on
// its own (it owns everything it still touches).
constexpr auto kShutdownBound = std::chrono::milliseconds(500);

// What the network thread needs for one transfer; made on the main thread when it starts.
struct Job {
    uint64_t id = 0;
    std::string url;
    bool post = false;
    std::string postBody;
    bool allowLocalFile = false;
    long connectMs = 0, totalMs = 0;
    size_t maxBytes = 0;
    long maxRedirects = 0;
    // 0..1 while running when the reply size is known; written by the network thread.
    std::shared_ptr<std::atomic<float>> progress;
};

// How a transfer ended, handed from the network thread to the main thread.
struct Outcome {
    uint64_t id = 0;
    std::string error;  // empty on success
    long status = 0;
    std::string body;
};

// A multi handle and its transfers, driven by one thread at a time: the network thread's, or
// the main thread's for local files.
class Transfers {
public:
    explicit Transfers(CURLM* multi) : multi_(multi) {}
    ~Transfers() {
        for (auto& [id, t] : running_) release(*t);
        curl_multi_cleanup(multi_);
    }
    Transfers(const Transfers&) = delete;
    Transfers& operator=(const Transfers&) = delete;

    // nullptr when the transfer library cannot be set up.
    static std::unique_ptr<Transfers> create() {
        CURLM* multi = initCurl() ? curl_multi_init() : nullptr;
        return multi ? std::make_unique<Transfers>(multi) : nullptr;
    }

    CURLM* multi() const { return multi_; }
    bool empty() const { return running_.empty(); }

    // Starts a transfer; one that cannot start reports its outcome at once.
    void begin(std::unique_ptr<Job> job, std::vector<Outcome>& done) {
        auto t = std::make_unique<Transfer>();
        const uint64_t id = job->id;
        t->job = std::move(job);
        if (auto failed = configure(*t))
            done.push_back(std::move(*failed));
        else
            running_.emplace(id, std::move(t));
    }

    void cancel(uint64_t id) {
        if (auto it = running_.find(id); it != running_.end()) {
            release(*it->second);
            running_.erase(it);
        }
    }

    // Advances every transfer without blocking and adds the ones that ended to `done`.
    void perform(std::vector<Outcome>& done) {
        if (running_.empty()) return;
        int stillRunning = 0;
        curl_multi_perform(multi_, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            const CURLcode code = msg->data.result;  // read before the handle goes
            if (!t) continue;
            const uint64_t id = t->job->id;
            done.push_back(finish(*t, code));
            running_.erase(id);
        }
        for (auto& [id, t] : running_) {
            curl_off_t now = 0, total = -1;
            curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            t->job->progress->store(
                total > 0 ? std::min(0.99f, static_cast<float>(now) / static_cast<float>(total)) : 0.0f,
                std::memory_order_relaxed);
        }
    }

private:
    struct Transfer {
        std::unique_ptr<Job> job;
        CURL* easy = nullptr;
        std::string body;
        bool tooLarge = false;
        char errorText[CURL_ERROR_SIZE] = {};
    };

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        const size_t cap = t->job->maxBytes;
        if (n > cap - std::min(cap, t->body.size())) {
            t->tooLarge = true;
            return 0;  // makes curl end the transfer with a write error
        }
        t->body.append(data, n);
        return n;
    }

    void release(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    Outcome finish(Transfer& t, CURLcode code) {
        Outcome o;
        o.id = t.job->id;
        const char* scheme = nullptr;
        if (t.easy) {
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &o.status);
            curl_easy_getinfo(t.easy, CURLINFO_SCHEME, &scheme);
        }
        const bool http = scheme && (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0);
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            o.error = "reply larger than " + std::to_string(t.job->maxBytes) + " bytes";
        } else if (code != CURLE_OK) {
            o.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
        } else {
            if (http && (o.status < 200 || o.status > 299)) o.error = "HTTP " + std::to_string(o.status);
            o.body = std::move(t.body);  // kept after a status error: the server's whole reply
        }
        release(t);
        return o;
    }

    // Sets up and adds a transfer's easy handle; the outcome when that fails.
    std::optional<Outcome> configure(Transfer& t) {
        const Job& d = *t.job;
        if (!(t.easy = curl_easy_init())) return Outcome{d.id, "web requests are unavailable", 0, {}};
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700  // 7.87
        // Ending a transfer never waits for its name look-up to return: curl detaches the
        // resolver's thread, which cleans up after itself.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
#endif
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfers::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, d.connectMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, d.totalMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(d.maxBytes));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, d.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: the protocol lists as text
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, d.allowLocalFile ? "http,https,file" : "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        long allowed = CURLPROTO_HTTP | CURLPROTO_HTTPS;
        curl_easy_setopt(e, CURLOPT_PROTOCOLS, d.allowLocalFile ? (allowed | CURLPROTO_FILE) : allowed);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, allowed);
#endif
        if (d.post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(d.postBody.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, d.postBody.c_str());
        }
        if (CURLcode c = curl_easy_setopt(e, CURLOPT_URL, d.url.c_str()); c != CURLE_OK) return finish(t, c);
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) return finish(t, CURLE_FAILED_INIT);
        return std::nullopt;
    }

    CURLM* multi_;
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> running_;
};

// The network thread and what it shares with the main thread. Held by the module and by the
// thread itself, so that a thread left to end on its own never outlives its state.
class NetThread {
public:
    // nullptr when the transfer library or the thread cannot be set up.
    static std::shared_ptr<NetThread> create() {
        auto transfers = Transfers::create();
        if (!transfers) return nullptr;
        auto net = std::make_shared<NetThread>(std::move(transfers));
        try {
            net->thread_ = std::thread([net] { net->run(); });
        } catch (const std::system_error&) {
            return nullptr;
        }
        return net;
    }

    explicit NetThread(std::unique_ptr<Transfers> transfers)
        : transfers_(std::move(transfers)), multi_(transfers_->multi()) {}

    void start(std::unique_ptr<Job> job) {
        std::lock_guard lock(mutex_);
        toStart_.push_back(std::move(job));
        curl_multi_wakeup(multi_);  // under the lock: the thread frees the handle only under it
    }

    void cancel(uint64_t id) {
        std::lock_guard lock(mutex_);
        const size_t queued = toStart_.size();
        std::erase_if(toStart_, [id](const std::unique_ptr<Job>& j) { return j->id == id; });
        if (toStart_.size() != queued) return;
        toCancel_.push_back(id);
        curl_multi_wakeup(multi_);
    }

    std::vector<Outcome> takeFinished() {
        std::lock_guard lock(mutex_);
        return std::exchange(finished_, {});
    }

    // Asks the thread to end every transfer and stop; waits for that up to `bound`, then
    // leaves the thread to end on its own.
    static void stop(std::shared_ptr<NetThread> net, std::chrono::milliseconds bound) {
        std::unique_lock lock(net->mutex_);
        net->stopping_ = true;
        curl_multi_wakeup(net->multi_);
        const bool ended = net->exitedCv_.wait_for(lock, bound, [&] { return net->exited_; });
        lock.unlock();
        if (ended) {
            net->thread_.join();
        } else {
            Log::warning("web: the network thread did not end within " + std::to_string(bound.count()) +
                         " ms; it is left to end on its own");
            net->thread_.detach();
        }
    }

private:
    void run() {
        std::vector<Outcome> done;
        for (;;) {
            std::vector<std::unique_ptr<Job>> starts;
            std::vector<uint64_t> cancels;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) break;
                starts.swap(toStart_);
                cancels.swap(toCancel_);
            }
            for (auto& job : starts) transfers_->begin(std::move(job), done);
            for (uint64_t id : cancels) transfers_->cancel(id);
            transfers_->perform(done);
            if (!done.empty()) {
                std::lock_guard lock(mutex_);
                for (auto& o : done) finished_.push_back(std::move(o));
                done.clear();
            }
            // Sleeps until a socket or a curl timer needs attention, or the main thread wakes it.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        std::lock_guard lock(mutex_);
        transfers_.reset();  // under the lock: no wake-up reaches a freed handle
        multi_ = nullptr;
        exited_ = true;
        exitedCv_.notify_all();
    }

    std::unique_ptr<Transfers> transfers_;  // the network thread's alone
    CURLM* multi_;                          // only for curl_multi_wakeup, under the mutex
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable exitedCv_;
    std::vector<std::unique_ptr<Job>> toStart_;
    std::vector<uint64_t> toCancel_;
    std::vector<Outcome> finished_;
    bool stopping_ = false;
    bool exited_ = false;
};

bool isLocalFile(const std::string& url) { return url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0; }

}  // namespace

struct Web::Impl {
    // A request as the main thread keeps it, from send() until its outcome is handed over.
    struct Transfer {
        std::shared_ptr<WebRequest> request;
        WebRequestDef def;
        Weak<Object> owner;
        bool owned = false;
        Callback done;
        uint64_t id = 0;     // also the order of sending
        bool local = false;  // a file:// read, run on the main thread
        std::shared_ptr<std::atomic<float>> progress;

        // The owner was given and is gone (or the request was cancelled directly).
        bool abandoned() const { return request->cancelled() || (owned && !owner.get()); }
    };
    using TransferList = std::vector<std::unique_ptr<Transfer>>;

    WebSettings settings;
    bool available = false;  // the transfer library could be set up
    // Network transfers run on the network thread, started with the first of them. Reads of
    // local files stay on the main thread (they wait for no network and end within the poll
    // that starts them).
    std::shared_ptr<NetThread> net;
    std::unique_ptr<Transfers> local;
    uint64_t nextId = 1;
    TransferList waiting;
    TransferList running;

    // Starts a transfer; false (with the outcome set) when it cannot run at all.
    bool start(Transfer& t, std::vector<Outcome>& localDone) {
        const WebRequestDef& d = t.def;
        t.local = isLocalFile(d.url);
        if (available && t.local && !local && !(local = Transfers::create())) available = false;
        if (available && !t.local && !net && !(net = NetThread::create())) {
            available = false;
            Log::error("web: cannot start the network thread; requests will fail");
        }
        if (t.local ? !local : !net) {
            t.request->error_ = "web requests are unavailable";
            t.request->done_ = true;
            return false;
        }
        auto job = std::make_unique<Job>();
        job->id = t.id;
        job->url = d.url;
        job->post = d.method == WebMethod::PostForm;
        if (job->post) job->postBody = encodeForm(d.form);
        job->allowLocalFile = d.allowLocalFile;
        job->connectMs = toMillis(d.connectTimeout.value_or(settings.connectTimeout));
        job->totalMs = toMillis(d.totalTimeout.value_or(settings.totalTimeout));
        job->maxBytes = d.maxReplyBytes.value_or(settings.maxReplyBytes);
        job->maxRedirects = static_cast<long>(std::max(0, settings.maxRedirects));
        job->progress = t.progress = std::make_shared<std::atomic<float>>(0.0f);
        if (t.local)
            local->begin(std::move(job), localDone);
        else
            net->start(std::move(job));
        return true;
    }

    // Moves waiting transfers into free slots, higher priority first.
    void fillSlots(TransferList& finished, std::vector<Outcome>& localDone) {
        std::stable_sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
            if (a->def.priority != b->def.priority) return a->def.priority > b->def.priority;
            return a->id < b->id;
        });
        const size_t cap = static_cast<size_t>(std::max(1, settings.maxConcurrent));
        size_t next = 0;
        while (next < waiting.size() && running.size() < cap) {
            auto t = std::move(waiting[next++]);
            if (start(*t, localDone))
                running.push_back(std::move(t));
            else
                finished.push_back(std::move(t));
        }
        waiting.erase(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(next));
    }

    // Hands outcomes to their requests; the ones of requests dropped meanwhile are ignored.
    void handOver(std::vector<Outcome>&& outcomes, TransferList& finished) {
        for (Outcome& o : outcomes) {
            auto it = std::find_if(running.begin(), running.end(), [&](const auto& t) { return t->id == o.id; });
            if (it == running.end()) continue;
            WebRequest& r = *(*it)->request;
            r.error_ = std::move(o.error);
            r.status_ = o.status;
            r.body_ = std::move(o.body);
            r.done_ = true;
            finished.push_back(std::move(*it));
            running.erase(it);
        }
    }
};

Web::Web(WebSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    impl_->available = initCurl();
    if (!impl_->available) Log::error("web: cannot initialise the transfer library; requests will fail");
}

Web::~Web() {
    for (auto& t : impl_->running) t->request->cancel();
    for (auto& t : impl_->waiting) t->request->cancel();
    impl_->local.reset();
    if (impl_->net) NetThread::stop(std::move(impl_->net), kShutdownBound);
}

WebSettings& Web::settings() { return impl_->settings; }
size_t Web::runningCount() const { return impl_->running.size(); }
size_t Web::waitingCount() const { return impl_->waiting.size(); }

std::shared_ptr<WebRequest> Web::send(WebRequestDef def, Weak<Object> owner, Callback done) {
    auto t = std::make_unique<Impl::Transfer>();
    t->request = std::make_shared<WebRequest>(def.url);
    t->def = std::move(def);
    t->owned = !owner.empty();
    t->owner = owner;
    t->done = std::move(done);
    t->id = impl_->nextId++;
    auto request = t->request;
    impl_->waiting.push_back(std::move(t));
    return request;
}

std::shared_ptr<WebRequest> Web::get(std::string url, Weak<Object> owner, Callback done) {
    WebRequestDef d;
    d.url = std::move(url);
    return send(std::move(d), owner, std::move(done));
}

std::shared_ptr<WebRequest> Web::postForm(std::string url, WebForm form, Weak<Object> owner, Callback done) {
    WebRequestDef d;
    d.url = std::move(url);
    d.method = WebMethod::PostForm;
    d.form = std::move(form);
    return send(std::move(d), owner, std::move(done));
}

void Web::pollInput() {
    Impl& m = *impl_;
    Impl::TransferList finished;
    std::vector<Outcome> localDone;

    // Drop what nobody wants any more: no callback, no result. A network transfer is ended by
    // the network thread in its own time.
    auto dropAbandoned = [&m](Impl::TransferList& list) {
        std::erase_if(list, [&m](const std::unique_ptr<Impl::Transfer>& t) {
            if (!t->abandoned()) return false;
            t->request->cancel();
            if (!t->progress) return true;  // never started
            if (t->local)
                m.local->cancel(t->id);
            else
                m.net->cancel(t->id);
            return true;
        });
    };
    dropAbandoned(m.running);
    dropAbandoned(m.waiting);

    if (m.net) m.handOver(m.net->takeFinished(), finished);
    m.fillSlots(finished, localDone);
    if (m.local) m.local->perform(localDone);
    if (!localDone.empty()) {
        m.handOver(std::exchange(localDone, {}), finished);
        m.fillSlots(finished, localDone);  // freed slots start at once; local ones move from the next poll
        m.handOver(std::exchange(localDone, {}), finished);
    }
    for (auto& t : m.running) t->request->progress_ = t->progress->load(std::memory_order_relaxed);

    // Callbacks last: they may send new requests or cancel others (both only touch the lists
    // above through send() and WebRequest::cancel, which this loop does not depend on).
    for (auto& t : finished) {
        if (t->abandoned() || !t->done) continue;
        t->done(*t->request);
    }
}

}  // namespace dt
