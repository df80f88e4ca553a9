#pragma once
// The small dialogs the score view's commands ask through. The answers come
// from the installed set (tests install scripted ones); an unset dialog is
// cancelled. The checks the dialogs make before they close are here too, so
// that every face of a dialog refuses the same input with the same message.
#include <QString>

#include <functional>
#include <vector>

#include "scrivel/foundation/Location.h"

namespace KE {
class CMidiDevice;
class CSong;
class CStaffArrangement;
class CTrack;
}  // namespace KE

namespace CX {

class CViewDialogs {
public:
    // The note selection filter's choices.
    struct SNoteFilterChoice {
        // The staves offered are the part's shown ones.
        KE::CStaffArrangement* part = nullptr;
        std::vector<KE::CTrack*> tracks;
        int fromMeasure = 0, fromBeat = 1;
        int toMeasure = 0, toBeat = 1;
        int criterion = 0;
        // Index of the articulation radio group (0 "Stacatto" .. 4 "Strong accent").
        int articulationIndex = 0;
    };
    struct SInaudibleChoice {
        bool byDuration = true;
        int ticks = 30;
        bool byVelocity = true;
        int velocity = 20;
    };
    struct SLyricsCopyChoice {
        KE::CTrack* source = nullptr;
        KE::CTrack* target = nullptr;
        KE::CLocation from, to;
    };

    // One staff of the part (caption, prompt); the preset track comes in.
    std::function<bool(const QString& caption, const QString& prompt, KE::CStaffArrangement* part, KE::CTrack*& track)>
        selectTrack;
    // The measure number after which clipboard measures go, inside [low, high].
    std::function<bool(int low, int high, int& measure)> pasteAsExtraMeasures;
    std::function<bool(SNoteFilterChoice& choice)> noteFilter;
    std::function<bool(SInaudibleChoice& choice)> removeInaudibleNotes;
    std::function<bool(SLyricsCopyChoice& choice)> copyLyricsBetweenStaves;
    // A song opened with staves on a device that was the default output
    // device: the user decides whether they move to the new default one.
    std::function<void(KE::CSong& song, KE::CMidiDevice& oldDevice, KE::CMidiDevice& newDevice)>
        reassignToNewDefaultDevice;

    // The set in use: the installed one, else the program's dialogs.
    static CViewDialogs& Current();
    static void Install(CViewDialogs* dialogs);

    // ---- the dialogs' checks: empty when the input is accepted ----
    static const QString& BeatMessage();
    // From and to built from measure and beat (tick 0); only a from after the to is refused.
    static QString CheckNoteFilter(const SNoteFilterChoice& choice);
    static QString CheckSelectRange(const KE::CLocation& from, const KE::CLocation& to, int fromBeat, int toBeat);
    static QString CheckSelectOneTrack(const KE::CTrack* track);
    static QString CheckSelectTracks(int selected);
    // The articulation code of the filter's radio index.
    static int ArticulationCode(int index);
};

}  // namespace CX
