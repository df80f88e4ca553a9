#pragma once
// The dialogs the graph tool opens, as replaceable slots: the program fills
// them with the real dialogs, tests with scripted answers. An unset slot
// counts as cancelled.
#include <functional>
#include <set>

#include "scrivel/foundation/Location.h"

namespace KE {
class CSong;
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

// What a value dialog (volume, pan, other controller) opens on and answers.
struct SGraphValueRequest {
    // 7 volume, 10 pan, else the controller of the other-controller graph.
    int controller = 7;
    KE::CSong* song = nullptr;
    KE::CTrack* staff = nullptr;
    KE::CLocation from;
    KE::CLocation to;
    // The value in force at the region's start.
    int initial = 0;
};
struct SGraphValueAnswer {
    KE::CTrack* staff = nullptr;
    KE::CLocation from;
    KE::CLocation to;
    int initial = 0;
    int ending = 0;
    // The ending value differs: a ramp rather than one value.
    bool different = false;
};

// The controller list: every controller that has an event on the staves
// looked at is marked.
struct SControllerChoice {
    int controller = 1;
    std::set<int> used;
};

struct CGraphToolDialogs {
    // Volume, pan or controller value over a region; false when cancelled.
    std::function<bool(const SGraphValueRequest& request, SGraphValueAnswer& answer)> rangeValue;
    // The tempo dialog over a region (modeless; it runs its own edit).
    std::function<void(CCantrixView& view, const KE::CLocation& from, const KE::CLocation& to)> tempoRegion;
    // The tempo graph's minimum and maximum (modal; it runs its own edit).
    std::function<void(CCantrixView& view)> tempoGraphRange;
    // "Select Type of Controller Data"; false when cancelled, else the
    // chosen number in `choice.controller`.
    std::function<bool(SControllerChoice& choice)> selectController;

    static CGraphToolDialogs& Current();
};

}  // namespace CX
