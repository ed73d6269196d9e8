// The Web module on libcurl's multi interface: every transfer is an easy handle in one multi
// handle, advanced without blocking once a frame.
#include <curl/curl.h>

#include <strings.h>
#include <algorithm>

#include <cstring>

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

}  // namespace

struct Web::Impl {
    struct Transfer {
        std::shared_ptr<WebRequest> request;
        WebRequestDef def;
        Weak<Object> owner;
        bool owned = false;
        Callback done;
        uint64_t order = 0;
        CURL* easy = nullptr;
        size_t maxBytes = 0;
        bool tooLarge = false;
        char errorText[CURL_ERROR_SIZE] = {};

        // The owner was given and is gone (or the request was cancelled directly).
        bool abandoned() const { return request->cancelled() || (owned && !owner.get()); }
    };

    WebSettings settings;
    CURLM* multi = nullptr;
    uint64_t nextOrder = 0;
    std::vector<std::unique_ptr<Transfer>> waiting;
    std::vector<std::unique_ptr<Transfer>> running;

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string& body = t->request->body_;
        if (n > t->maxBytes - std::min(t->maxBytes, body.size())) {
            t->tooLarge = true;
            return 0;  // makes curl end the transfer with a write error
        }
        body.append(data, n);
        return n;
    }

    void release(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    void cancelTransfer(Transfer& t) {
        release(t);
        t.request->cancel();
    }

    // Sets the request's outcome from the transfer's end.
    void finish(Transfer& t, CURLcode code) {
        WebRequest& r = *t.request;
        long status = 0;
        const char* scheme = nullptr;
        if (t.easy) {
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(t.easy, CURLINFO_SCHEME, &scheme);
        }
        const bool http = scheme && (strcasecmp(scheme, "http") == 0 || strcasecmp(scheme, "https") == 0);
        r.status_ = status;
        if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            r.error_ = "reply larger than " + std::to_string(t.maxBytes) + " bytes";
            r.body_.clear();
        } else if (code != CURLE_OK) {
            r.error_ = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
            r.body_.clear();
        } else if (http && (status < 200 || status > 299)) {
            r.error_ = "HTTP " + std::to_string(status);
        }
        r.done_ = true;
        release(t);
    }

    // Configures and adds a transfer's easy handle; false (with the outcome set) on failure.
    bool start(Transfer& t) {
        const WebRequestDef& d = t.def;
        t.maxBytes = d.maxReplyBytes.value_or(settings.maxReplyBytes);
        if (!multi || !(t.easy = curl_easy_init())) {
            t.request->error_ = "web requests are unavailable";
            t.request->done_ = true;
            return false;
        }
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, toMillis(d.connectTimeout.value_or(settings.connectTimeout)));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, toMillis(d.totalTimeout.value_or(settings.totalTimeout)));
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, settings.maxRedirects)));
#if LIBCURL_VERSION_NUM >= 0x075500  // 7.85: the protocol lists as text
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, d.allowLocalFile ? "http,https,file" : "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        long allowed = CURLPROTO_HTTP | CURLPROTO_HTTPS;
        curl_easy_setopt(e, CURLOPT_PROTOCOLS, d.allowLocalFile ? (allowed | CURLPROTO_FILE) : allowed);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, allowed);
#endif
        if (d.method == WebMethod::PostForm) {
            const std::string body = encodeForm(d.form);
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
        }
        if (CURLcode c = curl_easy_setopt(e, CURLOPT_URL, d.url.c_str()); c != CURLE_OK) {
            finish(t, c);
            return false;
        }
        if (curl_multi_add_handle(multi, e) != CURLM_OK) {
            finish(t, CURLE_FAILED_INIT);
            return false;
        }
        return true;
    }
};

Web::Web(WebSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    if (initCurl()) impl_->multi = curl_multi_init();
    if (!impl_->multi) Log::error("web: cannot initialise the transfer library; requests will fail");
}

Web::~Web() {
    for (auto& t : impl_->running) impl_->cancelTransfer(*t);
    for (auto& t : impl_->waiting) impl_->cancelTransfer(*t);
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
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
    t->order = impl_->nextOrder++;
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
    using TransferList = std::vector<std::unique_ptr<Impl::Transfer>>;
    TransferList finished;

    // Drop what nobody wants any more: no callback, no result.
    auto dropAbandoned = [&m](TransferList& list) {
        std::erase_if(list, [&m](const std::unique_ptr<Impl::Transfer>& t) {
            if (!t->abandoned()) return false;
            m.cancelTransfer(*t);
            return true;
        });
    };
    dropAbandoned(m.running);
    dropAbandoned(m.waiting);

    auto fillSlots = [&] {
        std::stable_sort(m.waiting.begin(), m.waiting.end(), [](const auto& a, const auto& b) {
            if (a->def.priority != b->def.priority) return a->def.priority > b->def.priority;
            return a->order < b->order;
        });
        const size_t cap = static_cast<size_t>(std::max(1, m.settings.maxConcurrent));
        size_t next = 0;
        while (next < m.waiting.size() && m.running.size() < cap) {
            auto t = std::move(m.waiting[next++]);
            if (m.start(*t))
                m.running.push_back(std::move(t));
            else
                finished.push_back(std::move(t));
        }
        m.waiting.erase(m.waiting.begin(), m.waiting.begin() + static_cast<std::ptrdiff_t>(next));
    };
    fillSlots();

    if (m.multi && !m.running.empty()) {
        int stillRunning = 0;
        curl_multi_perform(m.multi, &stillRunning);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Impl::Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            const CURLcode code = msg->data.result;  // read before the handle goes
            auto it = std::find_if(m.running.begin(), m.running.end(), [t](const auto& p) { return p.get() == t; });
            if (it == m.running.end()) continue;
            m.finish(**it, code);
            finished.push_back(std::move(*it));
            m.running.erase(it);
        }
        for (auto& t : m.running) {
            curl_off_t now = 0, total = -1;
            curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
            curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
            t->request->progress_ =
                total > 0 ? std::min(0.99f, static_cast<float>(now) / static_cast<float>(total)) : 0.0f;
        }
        fillSlots();  // freed slots start at once; their transfers move from the next poll on
    }

    // Callbacks last: they may send new requests or cancel others (both only touch the lists
    // above through send() and WebRequest::cancel, which this loop does not depend on).
    for (auto& t : finished) {
        if (t->abandoned() || !t->done) continue;
        t->done(*t->request);
    }
}

}  // namespace dt
