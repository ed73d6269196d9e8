/*
 * Asks the activity server for the current activities and keeps the kinds the game knows.
 * SendActivityRequest posts the form and passes the reply to OnActivitiesResponse, which checks it
 * in stages before it touches _Activities and then hands each element to AddActivity.
 */
#include "game/ads/mgr_activities.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "game/core/app.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(MgrActivities)

void MgrActivities::describe(dt::TypeBuilder<MgrActivities>& b) {
    b.field("_RequestUrl", &MgrActivities::_RequestUrl)
        .field("_isCheckActivitiesFinish", &MgrActivities::_isCheckActivitiesFinish);
}

void MgrActivities::RequestActivities() {
    if (App::GetInstance()->_ExportType == ExportType::ApplePay) startRoutine(IE_RequestActivities());
}

dt::Routine MgrActivities::IE_RequestActivities() { co_await dt::EndOfFrame{}; }

void MgrActivities::SendActivityRequest() {
    if (_RequestUrl.empty()) {
        dt::Log::error("苹果活动服务器地址为空！");
        return;
    }
    const std::string id = std::to_string(App::GetInstance()->_AppID);
    dt::WebForm form{{"productId", id}, {"platform", "苹果"}};
    dt::Log::info("url:" + _RequestUrl);
    dt::Log::info("productId : " + id + ",platform: 苹果");
    dt::Weak<MgrActivities> self(this);
    startRoutine(MgrTool::PostFormTextRoutine(_RequestUrl, std::move(form), [self](const std::string& reply) {
        if (MgrActivities* m = self.get()) m->OnActivitiesResponse(reply);
    }));
}

void MgrActivities::OnActivitiesResponse(const std::string& text) {
    if (_isCheckActivitiesFinish) return;
    if (text.empty()) {
        dt::Log::warning("服务器返回数据为空");
        return;
    }
    dt::Log::info("msg : " + text);
    // With exceptions switched off, malformed text gives a discarded value, which fails the
    // is_object test below just as a valid non-object does.
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    const std::string source =
        "MgrActivities: the reply of " + (_RequestUrl.empty() ? "the activity server" : _RequestUrl);
    if (!reply.is_object()) {
        dt::Log::warning(source + " is not a JSON object; the activity list is kept");
        return;
    }
    const auto code = reply.find("code");
    // The code must be the integer 200; the text "200" counts as a failure. A failure empties the
    // list, while a malformed reply keeps it.
    const bool success = code != reply.end() && code->is_number_integer() && code->get<int64_t>() == 200;
    if (!success) {
        const auto message = reply.find("message");
        dt::Log::info(message != reply.end() && message->is_string() ? message->get<std::string>() : std::string());
        _Activities.clear();
        return;
    }
    const auto data = reply.find("data");
    if (data == reply.end() || !data->is_array()) {
        dt::Log::warning(source + " has no \"data\" array; the activity list is kept");
        return;
    }
    // Cleared only once data is known to be an array, so the new list replaces the old one; an
    // empty array leaves no activities.
    _Activities.clear();
    if (data->empty()) {
        dt::Log::info("活动列表为空！");
        return;
    }
    for (const nlohmann::json& element : *data) AddActivity(element);
}

void MgrActivities::AddActivity(const nlohmann::json& element) {
    // Gives an empty string for a missing key, a value that is not text, or an element that is not
    // an object. An element without a usable name therefore matches nothing below and is dropped.
    auto text = [&](const char* key) {
        if (!element.is_object()) return std::string();
        const auto it = element.find(key);
        return it != element.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    const std::string name = text("actionName");
    dt::Log::info(name);
    ActivityInfo info;
    // The match is exact, including case. Repeated names are not filtered: two elements with the
    // same known name give two entries.
    if (name == "Christmas_2022")
        info.Type = ActivityType::Christmas_2022;
    else if (name == "Action_202301")
        info.Type = ActivityType::Action_202301;
    else if (name == "Action_202302")
        info.Type = ActivityType::Action_202302;
    else
        return;
    info.StartDate = text("startDate");
    info.ExpiringDate = text("expiringDate");
    _Activities.push_back(std::move(info));
}
