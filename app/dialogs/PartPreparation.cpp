/*
 * Builds a derived part, or the data for a chord chart, from the choices the wizard collected.
 * Both ways open a view edit, copy the current part, make the copy current and run the chord step
 * on it. A prepared part then has all staves but the conductor's hidden, and the melody, lyrics
 * and fonts are set on top. The chart needs its copy only for the chord step and deletes it again.
 * Changes go through the song's active undo manager, and a refusal or failure ends the edit with
 * false so that it is not kept.
 */
#include "app/dialogs/PartPreparation.h"

#include <QApplication>

#include <algorithm>
#include <set>

#include "app/dialogs/ChordChartView.h"
#include "app/dialogs/ChordStyleDlg.h"
#include "app/shell/HostRequestHandler.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ProgressDlg.h"
#include "app/shell/PromptService.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "app/view/SplitCommands.h"
#include "scrivel/chords/ChordAnalysisOptions.h"
#include "scrivel/chords/ChordSymbols.h"
#include "scrivel/chords/ChordTranscription.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/PlayOrderList.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

namespace CX {

namespace {

constexpr int kFontDefault = 0, kFontMusic = 1, kFontLyrics = 2, kFontChordNames = 14;
// Ticks a copied lyric may lie from the note it joins.
constexpr LONG kLyricReach = 60;
// Percent of the usual horizontal spacing an Easy Notes part keeps.
constexpr int kEasyNotesStaffSize = 60;

KE::CStaffDescription* staffOf(KE::CStaffArrangement& part, KE::CTrack* track) {
    return track ? part.FindStaffDescriptionOfTrack(track) : nullptr;
}

// State 0 shows a staff and 1 hides it. A null track or one without a staff in the part is passed
// over, so callers need not test the tracks a split gave them.
void show(KE::CUndoManager* undo, KE::CStaffArrangement& part, KE::CTrack* track, bool shown) {
    if (KE::CStaffDescription* staff = staffOf(part, track)) staff->SetHiddenState(undo, shown ? 0 : 1);
}

// Measures count from 0, so the start of measure number GetMeasureCount() lies just past the last
// one: in a song of 32 measures that is index 32. Without a conductor the end falls on the start
// and the range is empty.
KE::CLocation songEnd(KE::CSong& song) {
    KE::CLocation end;
    end.InitAtMeasureStart(song.GetConductor() ? song.GetConductor()->GetMeasureCount() : 0);
    return end;
}

// The chord names of the wizard's option into the song; false aborts.
bool runPartChordStep(CCantrixView& view, KE::CStaffArrangement& part, const SPartPreparationChoices& choices) {
    KE::CSong& song = *view.GetSong();
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    if (choices.chordNameOption == 2) {
        // The present set is read first and written back with one flag changed, so other types
        // hidden in the part stay hidden.
        KE::CHideTypesOfObjects types;
        part.GetHiddenObjectTypes(types);
        types.m_HideChordNames = 1;
        part.SetHiddenObjectTypes(undo, types);
        return true;
    }
    // Keeping the chord names, or having no tracks to analyse, counts as success: the preparation
    // goes on and nothing is transcribed.
    if (choices.chordNameOption == 1 || choices.analysedTracks.empty()) return true;
    // The recognition defaults, with the style the wizard chose.
    KE::CChordAnalysisOptions options;
    // An empty style name leaves the default style in the options.
    if (!choices.chordStyle.empty()) options.chordStyle.Persist(choices.chordStyle, false, ProgramChordStyleFile());
    options.displayChordSegmentsFromEachLoc = 0;
    KE::CLocation first;
    first.InitAtMeasureStart(0);
    std::string message;
    // The run reports to this dialog through the host's progress request;
    // its Cancel stops the run.
    CProgressDlg progress(QStringLiteral("Transcribe Chords"),
                          QStringLiteral("This chord transcription step of the Part Wizard will take some time to "
                                         "complete."),
                          &view);
    CHostRequestHandler* host = CHostRequestHandler::Current();
    CProgressDlg* previous = host ? host->GetProgressWindow(0) : nullptr;
    if (host) host->SetProgressWindow(0, &progress);
    const bool found = KE::CChordTranscription::TranscribeChordNames(*view.GetScore(), choices.analysedTracks, first,
                                                                     songEnd(song), options, message);
    // The progress dialog is a local of this function, so the host must not keep its address after
    // the run; the window it had before is put back.
    if (host) host->SetProgressWindow(0, previous);
    // No chord found is no failure: the part simply has no chord names.
    if (!found && !message.empty()) {
        CPromptService::Current().Ask(QString::fromStdString(message), EPromptButtons::Ok, EPromptIcon::Error, &view);
        return false;
    }
    return true;
}

// The melody staff shown as the option says; the (new) melody track.
KE::CTrack* showMelodyStaves(KE::CUndoManager* undo, KE::CSong& song, KE::CStaffArrangement& part,
                             const SPartPreparationChoices& choices) {
    // Without a melody track no staff is shown here, and the null result makes the lyric and key
    // signature steps skip themselves.
    KE::CTrack* source = choices.melodyTrack;
    if (!source) return nullptr;
    if (choices.melodyOption == 2) {
        show(undo, part, source, true);
        return source;
    }
    // The parts there before the split are noted, since that is the only way used here to tell the
    // ones it adds from the user's own.
    std::set<KE::CStaffArrangement*> before;
    for (KE::CStaffArrangement* p = song.GetPartList()->GetHead(); p; p = p->GetNext()) before.insert(p);
    KE::CTrack* melody = nullptr;
    KE::CTrack* accompaniment = nullptr;
    // When the split gives no melody, the original staff is shown whole and its track stands in as
    // the melody for the later steps.
    if (!source->SplitMelodyAndNonMelody(undo, melody, accompaniment, true) || !melody) {
        show(undo, part, source, true);
        return source;
    }
    // The split makes a part per new track; the prepared part is the only one wanted.
    std::vector<KE::CStaffArrangement*> extra;
    // The extra parts are gathered first and deleted afterwards, because deleting one during the
    // walk would break the GetNext() chain.
    for (KE::CStaffArrangement* p = song.GetPartList()->GetHead(); p; p = p->GetNext())
        if (!before.count(p)) extra.push_back(p);
    for (KE::CStaffArrangement* p : extra) p->DeleteFromSong(undo, &song);
    // The anchor moves along with each staff placed, which gives the order source, melody,
    // accompaniment. Were it left on the source, the accompaniment would land between source and
    // melody. A staff the part already has is moved, and a missing one is added at that place.
    KE::CStaffDescription* anchor = staffOf(part, source);
    for (KE::CTrack* track : {melody, accompaniment}) {
        if (!track) continue;
        KE::CStaffDescription* staff = staffOf(part, track);
        if (staff && anchor) part.MoveStaff(undo, staff, KE::Placement::After, anchor);
        if (!staff) staff = part.AddStaffDescription(undo, track, KE::Placement::After, anchor);
        anchor = staff;
    }
    // The source still holds the notes now found on the new staves, so it is hidden to keep them
    // from showing twice.
    show(undo, part, source, false);
    show(undo, part, melody, true);
    // Option 0 hides the accompaniment staff and option 1 shows it; option 2 returned before the
    // split.
    show(undo, part, accompaniment, choices.melodyOption == 1);
    return melody;
}

// The lyric staff's lyrics go onto the melody where they stand, each then
// joining a note at most 60 ticks away; a lyric track without notes (a
// karaoke file's words) keeps every syllable this way. True when copied.
bool copyLyricsToMelody(KE::CUndoManager* undo, KE::CSong& song, KE::CStaffArrangement& part,
                        const SPartPreparationChoices& choices, KE::CTrack* melody) {
    KE::CTrack* lyrics = choices.lyricTrack;
    if (!lyrics || !melody) return false;
    // Lyrics on the melody staff itself came along with the split.
    const bool onMelodyStaff = lyrics == choices.melodyTrack || lyrics == melody;
    if (choices.includeLyrics) {
        if (onMelodyStaff) return false;
        KE::CLocation start;
        start.InitAtMeasureStart(0);
        melody->AppendLyricVersesFrom(undo, lyrics, 0, start, songEnd(song));
        melody->ReattachStrayLyrics(undo, kLyricReach, kLyricReach, false);
        return true;
    }
    // Lyrics need hiding only where their staff is visible. Those on another track are already out
    // of sight, as HideAllButConductor ran before. The flag acts on the part, so the words stay in
    // the song.
    if (onMelodyStaff && melody->HasLyrics()) {
        KE::CHideTypesOfObjects types;
        part.GetHiddenObjectTypes(types);
        types.m_HideLyrics = 1;
        part.SetHiddenObjectTypes(undo, types);
    }
    return false;
}

// The view's own window is tried first and the program's main window next. The result can be null,
// so the caller tests it.
CMainFrame* preparationFrameOf(CCantrixView& view) {
    if (auto* frame = dynamic_cast<CMainFrame*>(view.window())) return frame;
    CQVApp* app = GetQVApp();
    return app ? dynamic_cast<CMainFrame*>(app->GetMainWindow()) : nullptr;
}

void setPartFontSizes(KE::CScore& score, KE::CSong& song, KE::CStaffArrangement& part,
                      const SPartPreparationChoices& choices) {
    KE::CSongFontManager* table = song.GetSongFontManager();
    if (!table) return;
    // The choices are in points and the table is given ten times that, so 12 points become 120.
    // Music gets 0, which turns on the inherit flag below in place of a size of its own.
    const std::pair<int, int> sizes[4] = {{kFontDefault, choices.fontNotes * 10},
                                          {kFontMusic, 0},
                                          {kFontLyrics, choices.fontLyrics * 10},
                                          {kFontChordNames, choices.fontChordNames * 10}};
    for (auto [slot, size] : sizes) {
        KE::CFontDescription font = table->GetPurposeFontDescription(&part, slot);
        // A slot that already has the wanted size is left alone, so no font is set for the part
        // without need.
        if (font.m_size == size) continue;
        font.m_size = size;
        font.m_inheritSize = size == 0 ? 1 : 0;
        score.SetSongFont(&part, slot, font);
    }
}

}  // namespace

QString CPartPreparation::PartName(int type) {
    switch (type) {
    case SPartPreparationChoices::kSingAlong:
        return QStringLiteral("Sing-Along Part");
    case SPartPreparationChoices::kEasyNotes:
        return QStringLiteral("Easy Notes Part");
    case SPartPreparationChoices::kFakeBook:
        return QStringLiteral("Fake Book Lead Sheet");
    case SPartPreparationChoices::kChordChart:
        return QStringLiteral("Chord Chart");
    default:
        return QStringLiteral("Custom Part");
    }
}

QString CPartPreparation::BusyText(int type) {
    switch (type) {
    case SPartPreparationChoices::kSingAlong:
        return QStringLiteral("Preparing Sing-Along part...");
    case SPartPreparationChoices::kEasyNotes:
        return QStringLiteral("Preparing Easy Notes part...");
    case SPartPreparationChoices::kFakeBook:
        return QStringLiteral("Preparing Fake Book Lead Sheet...");
    case SPartPreparationChoices::kChordChart:
        return QString();
    default:
        return QStringLiteral("Preparing custom part...");
    }
}

// The one runner shared by the whole program, empty until it is assigned. Being a static inside
// the function, it exists on first use whatever the order of start-up.
CPartPreparation::CWizardRun& CPartPreparation::Wizard() {
    static CWizardRun run;
    return run;
}

// The runner is tested before the call because calling an empty std::function throws.
void CPartPreparation::PreparePart(CCantrixView& view, int type, bool karaoke) {
    if (!view.GetSong() || !Wizard()) return;
    SPartPreparationChoices choices;
    if (!Wizard()(view, type, karaoke, choices)) return;
    if (choices.type == SPartPreparationChoices::kChordChart) {
        PrepareChordChart(view, choices);
        return;
    }
    // The command's type goes along beside the one in `choices`, as they can differ: a last-used
    // command may end in an Easy Notes choice, and Prepare() then leaves the spacing as it is.
    Prepare(view, choices, type);
}

KE::CStaffArrangement* CPartPreparation::CreateDerivedPart(KE::CUndoManager* undo, KE::CSong& song,
                                                           KE::CStaffArrangement* part, const std::string& name) {
    KE::CStaffArrangement* copy = part ? KE::CStaffArrangement::CreateStaffArrangement(undo, song.GetPartList(), part)
                                       : nullptr;
    // If no copy can be made, the part itself takes the new name and is returned, so callers must
    // be ready for a result equal to their argument. Only a null `part` gives null.
    if (!copy) copy = part;
    if (copy) copy->SetName(undo, name, false);
    return copy;
}

void CPartPreparation::HideAllButConductor(KE::CUndoManager* undo, KE::CStaffArrangement& part) {
    KE::POSITION pos = nullptr;
    for (KE::CStaffDescription* s = part.GetFirstStaffDescription(pos, false); s;
         s = part.GetNextStaffDescription(pos, false))
        s->SetHiddenState(undo, s->GetTrack() && s->GetTrack()->IsConductor() ? 0 : 1);
}

// The order of steps matters. The copy is made and becomes current before the chord step, all
// staves are hidden before the melody is shown, and the lyrics need the melody track that step
// returns. `ok` turns true only after the last step, so an early stop or an exception of the song
// library leads to the same dropped edit.
bool CPartPreparation::Prepare(CCantrixView& view, const SPartPreparationChoices& choices, int commandType) {
    KE::CSong* song = view.GetSong();
    KE::CStaffArrangement* current = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!current || !view.GetScore()) return false;
    const QString name = PartName(choices.type);
    if (!view.BeginEdit(QStringLiteral("Prepare ") + name)) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The layout thread is stopped before the first change to the song, so it does not read parts
    // while they are altered.
    view.GetScore()->StopLayoutThread();
    view.ShowStatusText(BusyText(choices.type));
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    bool ok = false;
    try {
        // An unnamed current part gets a name such as "Before Preparing Chord Chart" would be for
        // a chart, here with the new part's name, so the two can be told apart in the part list.
        if (current->GetName().empty())
            current->SetName(undo, (QStringLiteral("Before Preparing ") + name).toStdString(), false);
        KE::CStaffArrangement* part = CreateDerivedPart(undo, *song, current, name.toStdString());
        song->SetCurrentStaffArrangement(undo, part);
        // A false here skips everything below and leaves `ok` false, so the new part goes away
        // with the edit.
        if (runPartChordStep(view, *part, choices)) {
            // Must come before showMelodyStaves, which makes single staves visible again; run
            // afterwards it would hide the melody as well.
            HideAllButConductor(undo, *part);
            KE::CTrack* melody = showMelodyStaves(undo, *song, *part, choices);
            // The copied words show without their karaoke line-break marks.
            if (copyLyricsToMelody(undo, *song, *part, choices, melody))
                if (CMainFrame* frame = preparationFrameOf(view)) frame->ClearKaraokeLineBreaks();
            setPartFontSizes(*view.GetScore(), *song, *part, choices);
            if (choices.type == SPartPreparationChoices::kEasyNotes && melody) {
                if (KE::CStaffDescription* staff = staffOf(*part, melody)) {
                    staff->SetPitchNamesInNoteheads(undo, 1);
                    staff->SetShowCourtesyAccidentals(undo, 1);
                }
                // Named note heads with every accidental written: no key signature.
                for (int i = 0; i < melody->GetMeasureCount(); ++i)
                    if (KE::CTrackMeasure* m = melody->GetMeasure(i, undo, KE::CreateMissing::No))
                        m->SetKeySignature(undo, 0, KE::kKeyNoAccidentals, true);
            }
            part->SetHideInstrumentNames(undo, 1);
            // Large easy notes would spread a line over many pages at the
            // usual spacing.
            if (commandType == SPartPreparationChoices::kEasyNotes && choices.fontNotes >= 14)
                part->SetHorizontalSpacing(undo, kEasyNotesStaffSize);
            ok = true;
        }
    } catch (const KE::COndrelException& e) {
        // The message stays in the status bar, because the failure path returns before the text is
        // cleared further down.
        view.ShowStatusText(QString::fromStdString(e.GetMessage()));
        ok = false;
    }
    // Stands after the catch so that the override cursor is taken off once for either outcome.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        view.EndEdit(false);
        return false;
    }
    // The new part opens without the staff controls' margin.
    if (view.TrackControls().IsShown()) {
        view.TrackControls().SetShown(false);
        view.GetScore()->InvalidateSongLayout();
    }
    // The selection belongs to the staves shown before, many of which the new part hides, so it is
    // dropped before the edit closes.
    view.Region().Clear();
    view.EndEdit(true);
    view.ShowStatusText(QString());
    view.EngraveAndLayout(0, true);
    return true;
}

bool CPartPreparation::ConfirmVersesHaveRepeats(CCantrixView& view, KE::CSong& song, KE::CTrack* lyricTrack) {
    KE::CConductor* conductor = song.GetConductor();
    if (!lyricTrack || !conductor) return true;
    KE::CLocation start, end;
    start.InitAtMeasureStart(0);
    end.InitAtMeasureStart(10000);
    // Up to two verses are charted without repeats.
    if (lyricTrack->GetHighestVerse(start, end) < 2) return true;
    KE::CPlayOrderList order;
    conductor->BuildPlayOrder(nullptr, order, false, KE::kActiveChain);
    // Fewer than two entries mean that the song is played straight through, with no repeat or
    // jump.
    if (order.GetCount() < 2) {
        const QString text = QStringLiteral(
            "This song has more than one verse, but is missing repeats.\nIt is recommended that you add repeats "
            "before continuing.\n(You can select barlines and then add repeat marks.)\n\nDo you wish to "
            "continue?");
        if (CPromptService::Current().Ask(text, EPromptButtons::YesNoDefaultNo, EPromptIcon::Question, &view) !=
            EPromptAnswer::Yes)
            return false;
    }
    // Reached also when the user goes on without repeats. Compiling changes the song and uses its
    // active undo manager, so an edit must be open.
    if (!conductor->MatchesCompiledOrder())
        conductor->CompileBranchInstructions(song.GetActiveUndoManager(), /*copyToActive=*/true);
    return true;
}

// The edit opens before the questions, so each refusal has to close it with false. What the chart
// needs from the edit are changes to the song itself, the line breaks and chord names, which stay
// when the temporary part is deleted.
bool CPartPreparation::PrepareChordChart(CCantrixView& view, const SPartPreparationChoices& choices) {
    KE::CSong* song = view.GetSong();
    KE::CStaffArrangement* current = song ? song->GetCurrentStaffArrangement() : nullptr;
    if (!current || !view.GetScore()) return false;
    if (!view.BeginEdit(QStringLiteral("Prepare Chord Chart"))) return false;
    KE::CUndoManager* undo = song->GetActiveUndoManager();
    // Line breaks are a question about lyrics: a song without them is not
    // asked. A text at the very start (a MIDI file's note on its making) is
    // no lyric line to set chords over.
    bool anyLyric = false;
    KE::CTrack* lyrics = choices.lyricTrack && !choices.lyricTrack->AreAllLyricsAtSongStart(anyLyric)
                             ? choices.lyricTrack
                             : nullptr;
    // The question comes up when fewer than 3 in 100 count as marked: 2.9 asks and 3.0 does not.
    if (lyrics && song->GetKaraokeMarkPercentage() < 3.0) {
        const QString app = QApplication::applicationName();
        const QString text =
            QStringLiteral(
                "%1 has detected that few or none of the lyrics in this song have Karaoke line breaks.  You can "
                "add line breaks by adding slash '/' characters before or after lyrics.  If you wish to manually "
                "add the line breaks, then respond 'No' to the question below, and choose the Text / Lyric editing "
                "tool.\n\nWould you like %2 to automatically add Karaoke line breaks after punctuation marks "
                "(periods, commas, question marks and exclamation points)?")
                .arg(app, app);
        if (CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Question, &view) !=
            EPromptAnswer::Yes) {
            // A No gives up the chart, not just the automatic breaks, so that the user can first
            // set them by hand.
            view.EndEdit(false);
            return false;
        }
        song->AddKaraokeLineBreaks();
    }
    if (!ConfirmVersesHaveRepeats(view, *song, choices.lyricTrack)) {
        view.EndEdit(false);
        return false;
    }
    KE::CStaffArrangement* temporary = CreateDerivedPart(undo, *song, current, "Temporary Partfor Chord Chart");
    song->SetCurrentStaffArrangement(undo, temporary);
    const bool ok = runPartChordStep(view, *temporary, choices);
    // The former part becomes current again before the temporary one is deleted, so the song does
    // not point to a part that is gone. The test after it covers the case where no copy could be
    // made and both are the same part, which must not be deleted.
    song->SetCurrentStaffArrangement(undo, current);
    if (temporary != current) temporary->DeleteFromSong(undo, song);
    if (!ok) {
        view.EndEdit(false);
        return false;
    }
    // The edit is closed and the view laid out before the chart opens, so the chart starts from
    // the finished song.
    view.EndEdit(true);
    view.EngraveAndLayout(0, true);
    // Without lyrics the chords stand over bar slashes; with neither there is nothing to chart.
    if (!lyrics && !KE::CChordSymbols::HasChordNames(*song->GetConductor())) {
        CPromptService::Current().Ask(QStringLiteral("Chord chart not created, because there are no lyrics."),
                                      EPromptButtons::Ok, EPromptIcon::None, &view);
        // Still true, because the edit was completed and kept even though no chart opens.
        return true;
    }
    // `lyrics` may be null here, which is the case of chords without words.
    OpenChordChart(&view, song, lyrics, choices.fontChordChart);
    return true;
}

}  // namespace CX
