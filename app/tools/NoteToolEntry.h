#pragma once
// Note entry in one score view: the settings a new note gets (value, dots,
// tuplet, voice, entry mode, ruler step), the hit test that turns a point
// into a track, time and pitch, the keyboard insertion point, and the
// insertion itself: normal, sequential (the note lasts until the next one of
// its voice) and cut (the click ends the notes sounding there).
#include <QPoint>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "app/shell/CommandId.h"
#include "app/tools/GraceEntrySettings.h"
#include "scrivel/foundation/Location.h"

namespace KE {
class CMeasure;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

class CNoteToolEntry {
public:
    enum EEntryMode { kSequential = 0, kCut = 1, kNormal = 3 };

    // Commands of the entry settings.
    enum ECommand {
        kCmdTriplet = CommandId::NoteTriplet,
        kCmdRulerSixteenth = CommandId::NoteRulerSixteenth,
        kCmdSequential = CommandId::NoteSequential,
        kCmdCut = CommandId::NoteCut,
    };

    struct SHit {
        KE::CTrack* track = nullptr;
        KE::CMeasure* measure = nullptr;
        KE::CLocation location;
        int pitch = 60;
        long staffStep = 0;
        bool normalSlice = false;
    };

    CNoteToolEntry() = default;
    explicit CNoteToolEntry(CCantrixView& view);
    // The tool follows the active view.
    void SetView(CCantrixView& view) {
        if (m_view != &view) ForgetEntryFrame();
        m_view = &view;
    }
    CCantrixView& View() const { return *m_view; }

    std::function<void(const QString& text, bool timed)> showStatus;
    // Sounds a pitch on the track's sound at the location.
    std::function<void(KE::CTrack* track, const KE::CLocation& at, int pitch)> audition;

    // The voice for new notes, shared with the rest tool: 0 single, 1 upper, 2 lower.
    static int& CurrentVoice();

    // ---- settings ----
    int noteValue = 480;
    int dots = 0;
    int tuplet = 0;
    bool doubleFirst = false;
    int rulerInterval = 240;
    int entryMode = kNormal;
    int modeBeforeCut = kNormal;
    long lastCutGap = 0;
    bool rulerShown = false;
    // Grace entry (the grace-note palette in an add mode): clicks add grace
    // notes with these settings in front of the note after the click.
    bool graceEntry = false;
    SGraceEntrySettings grace;

    long StepLength() const;
    // The tuplet kind and ticks a new note gets at the location.
    long EntryDuration(int& tupletKind) const;
    // A setting command; false when it is not one.
    bool OnEntryCommand(int id);
    static bool IsEntryCommand(int id);

    // ---- hits and insertion ----
    // A device point of the view to a place on a staff; the time snaps to the step.
    bool HitTest(QPoint devicePoint, SHit& hit) const;
    // The left click of an add mode.
    bool AddNoteAt(QPoint devicePoint);
    // The note at the hit as one "Add Note" step; an engine refusal goes to the status bar.
    bool AddNoteStep(const SHit& hit);
    // Inside an open edit: the note at the hit with the entry settings.
    bool InsertNote(const SHit& hit);
    // The Insert key.
    bool AddNoteAtInsertionPoint();
    bool MoveInsertionPointHorizontally(bool forward);
    bool MoveInsertionPointVertically(bool up);

    // The keyboard's insertion point (or the last note entered).
    bool keyboardInsertion = false;
    SHit insertion;
    bool HasInsertionPoint() const { return insertion.track != nullptr; }
    void SetInsertionFromHit(const SHit& hit);
    // Forgets the measure's places kept while entering: the next hit reads
    // the layout as it is.
    void ForgetEntryFrame() { m_frame = SEntryFrame(); }

private:
    // A single selected note becomes the insertion point (and is deselected).
    bool StartFromSelectedNote();
    // Else the place under the mouse cursor, when it is over the view.
    bool StartFromMouse();
    bool InsertSequentialNote(const SHit& hit);
    bool InsertGraceNote(const SHit& hit);
    bool CutAt(const SHit& hit);
    bool Refresh(SHit& hit) const;
    void Status(const QString& text) const;

    CCantrixView* m_view = nullptr;
    // The places (x on the page, time) of the measure the mouse is in, as it
    // was laid out when the mouse came into it.
    struct SEntryFrame {
        KE::CTrack* track = nullptr;
        long measure = -1;
        long step = 0;
        std::vector<std::pair<long, long>> places;
    };
    mutable SEntryFrame m_frame;
    // The slur a grace note entered with the slur setting asks the view for.
    struct SPendingSlur {
        KE::CTrack* track = nullptr;
        KE::CLocation at;
        long ticks = 0;
    };
    SPendingSlur m_pendingGraceSlur;
};

}  // namespace CX
