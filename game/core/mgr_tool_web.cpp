// MgrTool: the text requests to web servers.
#include "game/core/mgr_tool.h"

#include "engine/core/log.h"

// Sends form posts and GET queries to web servers and passes on the reply text. The public
// routines only fill in a request definition; requestRoutine sends it, logs failures and calls the
// outcome with either an error or a reply, never both. They do nothing until started, except
// PostForm, which starts its own.
dt::Routine MgrTool::requestRoutine(dt::WebRequestDef def, WebOutcome outcome) {
    // Copied because def is moved into send, while the log lines still need the address.
    const std::string url = def.url;
    dt::Web* web = dt::Web::instance();
    if (!web) {
        // Reported a frame later, as a request's outcome would be.
        co_await dt::NextFrame{};
        const std::string err = "no web module";
        dt::Log::error(url + ": " + err);
        if (outcome) outcome(err, std::nullopt);
        co_return;
    }
    std::shared_ptr<dt::WebRequest> req = web->send(std::move(def), dt::Weak<dt::Object>{});
    // The request belongs to this routine: dropping the routine mid-transfer ends the transfer.
    struct CancelOnDrop {
        std::shared_ptr<dt::WebRequest> r;
        // Runs when the routine's frame is destroyed, whether it finished or was dropped. After a
        // normal finish the request is done, so nothing is cancelled.
        ~CancelOnDrop() {
            if (r && !r->isDone()) r->cancel();
        }
    } guard{req};
    co_await req;
    if (!req->ok()) {
        dt::Log::error(url + ": " + req->error());
        if (outcome) outcome(req->error(), std::nullopt);
    } else if (outcome) {
        outcome(std::nullopt, req->text());
    }
}

dt::Routine MgrTool::PostFormRoutine(std::string url, dt::WebForm form, WebOutcome outcome) {
    dt::WebRequestDef def;
    def.url = std::move(url);
    def.method = dt::WebMethod::PostForm;
    def.form = std::move(form);
    return requestRoutine(std::move(def), std::move(outcome));
}

// Keys and values are both escaped, and each pair is followed by an ampersand, the last one too:
// a=1 and b=2 give "?a=1&b=2&". An empty query still adds the question mark; only an absent one
// leaves the address unchanged.
std::string MgrTool::QueryAddress(const std::string& url, const std::optional<WebQuery>& query) {
    if (!query) return url;
    std::string address = url + "?";
    for (const auto& [key, value] : *query) address += dt::Web::escape(key) + "=" + dt::Web::escape(value) + "&";
    return address;
}

dt::Routine MgrTool::GetRoutine(std::string url, std::optional<WebQuery> query, WebOutcome outcome) {
    dt::WebRequestDef def;
    def.url = QueryAddress(url, query);
    return requestRoutine(std::move(def), std::move(outcome));
}

dt::Routine MgrTool::PostFormTextRoutine(std::string url, dt::WebForm form, TextAction success) {
    // The error is logged by the request routine and goes nowhere else.
    return PostFormRoutine(
        std::move(url), std::move(form),
        [success = std::move(success)](const std::optional<std::string>&, const std::optional<std::string>& reply) {
            if (reply && success) success(*reply);
        });
}

// Splits one outcome into two callbacks, either of which may be empty. An empty reply text still
// counts as success; the last branch needs both arguments to be absent, which requestRoutine never
// passes.
MgrTool::WebOutcome MgrTool::PostFormOutcome(TextAction success, TextAction error) {
    return [success = std::move(success), error = std::move(error)](const std::optional<std::string>& err,
                                                                    const std::optional<std::string>& reply) {
        if (err) {
            if (error) error(*err);
        } else if (reply) {
            if (success) success(*reply);
        } else if (error) {
            error("服务器返回数据为空！");
        }
    };
}

void MgrTool::PostForm(const std::string& url, dt::WebForm form, TextAction success, TextAction error) {
    startRoutine(PostFormRoutine(url, std::move(form), PostFormOutcome(std::move(success), std::move(error))));
}
