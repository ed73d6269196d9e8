// The maker's seasonal activities (time-limited events) announced by the activity server, for
// the Apple store channel. A component of the application object (or a child of it), reached
// through App::GetMgrActivities.
//
// The list starts empty and changes only through replies of the activity server (a form post
// of "productId" and "platform" to _RequestUrl). Once the splash screen has found the list empty
// and set _isCheckActivitiesFinish, later replies are ignored. Nothing in the game sets
// _RequestUrl or sends the request by itself; the address is a setting of the application
// object's template. Main thread only.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/routine.h"

enum class ActivityType { None = 0, Christmas_2022 = 1, Action_202301 = 2, Action_202302 = 3 };

DT_ENUM_NAMES(ActivityType, {{"None", ActivityType::None},
                             {"Christmas_2022", ActivityType::Christmas_2022},
                             {"Action_202301", ActivityType::Action_202301},
                             {"Action_202302", ActivityType::Action_202302}})

struct ActivityInfo {
    ActivityType Type = ActivityType::None;
    // Dates as the server sends them; not interpreted.
    std::string StartDate;
    std::string ExpiringDate;
    bool operator==(const ActivityInfo&) const = default;
};

class MgrActivities : public dt::Component {
    DT_COMPONENT(MgrActivities, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrActivities>& b);

    // Address of the activity request (port 8088, path "product-activity/getActivitiesById").
    std::string _RequestUrl;
    // The announced activities, in the server's order.
    std::vector<ActivityInfo> _Activities;
    // Set by the splash screen when it found no activity; from then on replies are ignored.
    bool _isCheckActivitiesFinish = false;

    // Only in the ApplePay channel: starts IE_RequestActivities on this component.
    void RequestActivities();
    // Waits for the end of the frame, then ends; it sends nothing.
    dt::Routine IE_RequestActivities();
    // Posts "productId" (App::_AppID) and "platform" to _RequestUrl; the reply goes to
    // OnActivitiesResponse. A failed request calls nothing.
    void SendActivityRequest();
    // Handles the server's reply. A reply that is not a JSON object, or whose "data" is not an
    // array on success, is logged as bad and leaves the list as it was.
    void OnActivitiesResponse(const std::string& text);
    // Appends one element of "data" when its "actionName" is one of the known kinds.
    void AddActivity(const nlohmann::json& element);
    const std::vector<ActivityInfo>& GetActivities() const { return _Activities; }

protected:
    void start() override { RequestActivities(); }
};
