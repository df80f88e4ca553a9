#pragma once
// The note tool's edits of the selected notes in one score view: pitch and
// spelling, written rhythm, voices and staves, as-performed timing and
// loudness. Each runs as one named undo step of the view's edit cycle; a
// command repeated on the same selection continues the step it made last,
// and an engine refusal rolls the whole step back with the engine's message.
#include <QString>

#include <functional>
#include <set>
#include <vector>

#include "app/tools/NoteLoudnessStats.h"

namespace KE {
class CNoteHead;
class CScore;
class CSong;
class CTrack;
class CTrackMeasure;
class CTrackMeasureZone;
class CUndoManager;
}  // namespace KE

namespace CX {

class CCantrixView;

class CNoteToolEdits {
public:
    // Undo base ids; the step's command id adds the selection's change counter.
    enum EUndoBase {
        kUndoPitch = 120,
        kUndoEnharmonic = 121,
        kUndoStaff = 122,
        kUndoFlat = 135,
        kUndoVelocityAverage = 201,
        kUndoContrast = 202,
        kUndoCrescendo = 203,
        kUndoPerformedAttack = 307,
        kUndoPerformedDuration = 308,
        kUndoNoteDuration = 310,
        kUndoPerformedShift = 311,
        kUndoWrittenAttack = 314,
        kUndoWrittenDuration = 315,
        kUndoWrittenShift = 316,
        kUndoBothAttack = 317,
        kUndoBothDuration = 318,
        kUndoBothShift = 319,
        kUndoSetPerformedDuration = 323,
        kUndoPerformedPercent = 324,
        // Steps with this bit never continue an earlier one.
        kAlwaysNewStep = 4096,
        kUndoSnapBoth = 4409,
        kUndoSnapAttack = 4416,
        kUndoSnapRelease = 4417,
        kUndoApplyAdjustments = 4418,
    };
    // Timing edit modes: the piano roll's as-notated, as-performed and both.
    enum ETimingMode { kWrittenOnly = 0, kPerformedOnly = 1, kWrittenAndPerformed = 2 };
    enum ETimingEdit { kMoveAttack, kChangeDuration, kShiftNote };
    enum ESnap { kSnapAttack, kSnapRelease, kSnapAttackAndRelease };

    struct STimes {
        long writtenAttack = 0;
        long writtenRelease = 0;
        long performedAttack = 0;
        long performedRelease = 0;
    };
    // One selected note; false stops the edit and rolls it back.
    using FNoteEdit = std::function<bool(KE::CNoteHead& head, const STimes& times)>;

    CNoteToolEdits() = default;
    explicit CNoteToolEdits(CCantrixView& view);
    // The tool follows the active view.
    void SetView(CCantrixView& view) { m_view = &view; }
    CCantrixView& View() const { return *m_view; }

    // Where messages go (timed ones end with the hint to clear them); plays notes.
    std::function<void(const QString& text, bool timed)> showStatus;
    std::function<void(const std::vector<KE::CNoteHead*>& heads)> audition;
    // The message boxes of refusals.
    std::function<void(const QString& text)> showMessage;
    // How a step opens and closes: the tool's own edit when it sets these,
    // else the view's edit cycle directly.
    std::function<bool(const QString& name, unsigned commandId, bool refuseWhilePlaying)> beginStep;
    std::function<bool(bool keep)> endStep;

    static const QString& GraceTimingMessage();

    KE::CScore* Score() const;
    KE::CSong* Song() const;
    // The base id with the selection's change counter above bit 13.
    unsigned UndoCommandId(int base) const;
    std::vector<KE::CNoteHead*> SelectedNoteHeads() const;
    STimes TimesOf(const KE::CNoteHead& head) const;

    // The shared per-note edit; false when refused or rolled back.
    bool ApplyToSelectedNotes(const FNoteEdit& edit, int baseId, const QString& name, bool refuseWhilePlaying = true);

    // ---- pitch ----
    bool StepPitch(int semitones);
    // 1 sharp, 2 double sharp, 3 natural, 4 flat, 5 double flat, 16 remove.
    bool SetAccidental(int code);
    bool StepEnharmonic(bool up);
    bool SetCourtesyAccidental(bool on);
    bool RespellAccidentals();
    bool SetNoteHeadShape(int shape);
    // The selected note heads that start at the earliest selected time.
    void PlaySelectedNotes();

    // What the selected notes have in common, for the menus' check marks.
    struct SSelectionAnalysis {
        std::set<int> values, dots, tuplets, voices, shapes;
        int noteHeads = 0;
        // A selected object that is not a note head.
        bool otherObjects = false;
    };
    SSelectionAnalysis AnalyseSelection() const;
    // 1 when every note has the value, 2 when some do, 0 when none.
    static int CheckStateOf(const std::set<int>& found, int value);
    static constexpr int kNormalHeadShape = 4;

    // ---- written rhythm, voices, staves ----
    // Written form of a tied total length: base value, dots, tuplet (0, 3, 5).
    static void SplitNoteLength(long ticks, int& value, int& dots, int& tuplet);
    // A negative part keeps each note's own.
    bool SetNoteDuration(int value, int dots, int tuplet);
    bool ConvertToTuplet(int kind, bool performedOnly);
    // The tuplet group (zone) of the first selected note or rest: divided in
    // two halves, or joined with the next group of its voice.
    bool DivideTuplet();
    bool JoinTuplets();
    bool CanDivideTuplet() const;
    bool CanJoinTuplets() const;
    // Each selected note tied to the adjacent note of its pitch.
    bool AddTie();
    // Collapses the selected notes' tie chains, or expands collapsed ones.
    bool CollapseTies();
    bool ChangeVoice(int voice);
    // voiceChoice: -1 upper, 1 lower, 2 single, 0 keep.
    bool MoveToStaff(bool up, int voiceChoice);
    bool CombineIntoChord();
    bool DeleteSelection();
    bool HasGraceOrOrnamentSelected() const;

    // ---- as-performed timing ----
    long EditGranularity() const;
    bool EditTiming(ETimingEdit edit, int mode, int step);
    bool SetPerformedDuration(int ticks);
    bool SetPerformedPercent(int percent);
    bool Snap(ESnap snap);
    QString PianoRollStatus() const;
    // The song's note-duration adjustments learnt from the selected notes
    // (or, with nothing selected, the view's range), and applied to them.
    bool SaveDurationAdjustments();
    bool ApplyDurationAdjustments();

    // ---- loudness ----
    bool ComputeLoudness(CNoteLoudnessStats& stats) const;
    bool ChangeVelocityBy(int delta);
    bool SetVelocityToAverage();
    bool NudgeCrescendo(bool up);
    bool NudgeContrast(bool up);
    bool SetVelocity(int value);
    bool SetVelocityPercent(int percent);
    // The note-velocity dialog's value: one step, refused while playing.
    bool SetConstantVelocity(int value);
    QString VelocityStatus() const;
    const CNoteLoudnessStats& StoredLoudness() const { return m_loudness; }

private:
    bool BeginStep(const QString& name, unsigned commandId, bool refuseWhilePlaying);
    void EndStep(bool commit);
    void Status(const QString& text, bool timed) const;
    void ShowEngineError() const;
    bool RefuseGraceTiming() const;
    // Runs the action on the selected notes, or on the range's notes selected
    // for the while when nothing is selected; false when there are none.
    KE::CTrackMeasureZone* SelectedTupletGroup(KE::CTrackMeasure** measure) const;
    bool EditTupletGroup(const QString& name, const std::function<void(KE::CUndoManager*)>& edit);
    bool WithSelectionOrRange(const std::function<bool()>& action);
    bool ApplyVelocities(const QString& name, unsigned commandId, const std::function<int(KE::CNoteHead&)>& value,
                         bool refuseWhilePlaying = false);

    CCantrixView* m_view = nullptr;
    CNoteLoudnessStats m_loudness;
    // The step of the last written-timing move and the selection's counter
    // after it re-selected its notes.
    struct SCarriedStep {
        int base = 0;
        long counter = -1;
        unsigned commandId = 0;
    };
    SCarriedStep m_carried;
};

}  // namespace CX
