/*
 * Enters rests by a click and changes the selected ones. The entry fields describe the next rest;
 * the palette sets them while nothing is selected, and the same commands edit the selection
 * otherwise. Mouse moves pass through MeasureFeedback, which snaps the point and stores the
 * ghost's place for PaintFeedback; a click snaps the same way and calls AddRestAt inside an undo
 * step. A summary of the selected rests, computed anew on selection changes, feeds the button
 * states in UpdateCmdUI. The current voice is shared with the note tool's entry code.
 */
#include "app/tools/RestTool.h"
#include "app/tools/OverlayPainting.h"

#include <QPainter>

#include <algorithm>

#include "app/shell/CantrixMainFrame.h"
#include "app/tools/MouseModeMgr.h"
#include "app/tools/NoteTool.h"
#include "app/tools/NoteToolEdits.h"
#include "app/tools/NoteToolEntry.h"
#include "app/tools/SignToolSupport.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/engrave/TupletRestEntry.h"
#include "scrivel/foundation/Location.h"
#include "scrivel/foundation/NoteValue.h"
#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/FindLocation.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/ScorePreviews.h"
#include "scrivel/score/Score.h"
#include "scrivel/score/ScorePage.h"
#include "scrivel/score/SelectedOndrelList.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/HideTypesOfObjects.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/ScoreEdits.h"
#include "scrivel/symbols/SymbolDC.h"
#include "undo/UndoManager.h"

namespace CX {

namespace {

// Each value is half the one before. The index is shared with m_summary.hasValue, so
// ComputeSummary and UpdateCmdUI must walk the same order.
constexpr int kValues[8] = {1920, 960, 480, 240, 120, 60, 30, 15};

std::vector<KE::CRest*> SelectedRests(const CTool& tool) {
    std::vector<KE::CRest*> rests;
    for (KE::COndrel* o : signtool::SelectedObjects(tool))
        if (auto* rest = dynamic_cast<KE::CRest*>(o)) rests.push_back(rest);
    return rests;
}

long RestLength(const KE::CRest& rest) { return rest.GetWrittenLength(); }

}  // namespace

CRestTool::CRestTool(CToolMgr& manager) : CTool(manager) {}

QString CRestTool::GetName(bool withAccelerator) const {
    return withAccelerator ? QStringLiteral("&Rest") : QStringLiteral("Rest");
}

void CRestTool::SplitRestLength(long ticks, int& value, int& dots, int& tuplet) {
    // No length, no split: all three come back 0, and ChangeSelectedRests passes over a rest with
    // value 0.
    if (ticks <= 0) {
        value = dots = tuplet = 0;
        return;
    }
    CNoteToolEdits::SplitNoteLength(ticks, value, dots, tuplet);
}

long CRestTool::EntryDuration() const { return TicksOf(entryValue, entryDot, entryTuplet); }

bool CRestTool::AddSelectableClasses(std::vector<const CRuntimeClass*>& classes) {
    classes.push_back(&KE::CRest::classCRest);
    return false;
}

KE::COndrel* CRestTool::AcceptsSelection(int /*paletteCommand*/) {
    KE::COndrel* firstRest = nullptr;
    for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
        // The loop goes on after the first rest, since a note head later in the selection still
        // refuses it: such a selection is not the rest tool's.
        if (dynamic_cast<KE::CNoteHead*>(o)) return nullptr;
        if (!firstRest && dynamic_cast<KE::CRest*>(o)) firstRest = o;
    }
    return firstRest;
}

const std::vector<STypedCommand>* CRestTool::GetTypedCommands() const {
    static const std::vector<STypedCommand> table = {
        {"4", CommandId::RestValueQuarter},
        {"8", CommandId::RestValueEighth},
        {"16", CommandId::RestValueSixteenth},
        {"t", CommandId::RestValueThirtySecond},
        {"32", CommandId::RestValueThirtySecond},
        {"64", CommandId::RestValueSixtyFourth},
        {"22", CommandId::RestValueHalf},
        {"0d", CommandId::RestNoDot},
        {"0.", CommandId::RestNoDot},
        {"1d", CommandId::RestOneDot},
        {"h", CommandId::RestToggleHidden},
        {"1.", CommandId::RestOneDot},
        {".", CommandId::RestOneDot},
        {"00", CommandId::RestNoTuplet},
        {"33", CommandId::RestTriplet},
        {"55", CommandId::RestQuintuplet},
        {"sv", CommandId::NoteSingleVoice},
        {"uv", CommandId::RestUpperVoice2},
        {"lv", CommandId::NoteLowerVoice},
        {"1v", CommandId::NoteSingleVoice},
        {"2v", CommandId::RestUpperVoice2},
        {"r", CommandId::RestRevealHidden},
    };
    return &table;
}

std::vector<SToolMenuItem> CRestTool::GetMenuItems() const {
    return {
        {CommandId::MouseSelectMode, "Select mode\tEnter, Esc, or Right Click"},
        {CommandId::MouseAddMode, "Add mode\tEnter, Esc, or Right Click"},
        {0, nullptr},
        {CommandId::RestValueWhole, "&whole rest\t11"},
        {CommandId::RestValueHalf, "&half rest\t22"},
        {CommandId::RestValueQuarter, "&quarter rest\t4"},
        {CommandId::RestValueEighth, "&eighth 8th rest\t8"},
        {CommandId::RestValueSixteenth, "si&xteenth 16th rest\t16"},
        {CommandId::RestValueThirtySecond, "&thirty second 32nd rest\t32"},
        {CommandId::RestValueSixtyFourth, "si&xty fourth 64th rest\t64"},
        {0, nullptr},
        {CommandId::RestOneDot, "s&ingle dot\t1d or d"},
        {0, nullptr},
        {CommandId::RestNoTuplet, "&no tuplet rest\t00"},
        {CommandId::RestTriplet, "triplet rest\t&33"},
        {CommandId::RestQuintuplet, "quintuplet rest\t&55"},
        {CommandId::NoteDivideTuplet, "&Divide triplet or quintuplets into two tuplets\tdt"},
        {CommandId::NoteJoinTuplets, "&Join pair of triplets or quintuplets\tjt"},
        {0, nullptr},
        {CommandId::NoteSingleVoice, "&Single voice\tsv"},
        {CommandId::NoteUpperVoice, "&Upper voice\tuv"},
        {CommandId::NoteLowerVoice, "&Lower voice\tlv"},
        {0, nullptr},
        {CommandId::RestToggleHidden, "Toggle &hiding of rest\th"},
        {CommandId::RestRevealHidden, "&Reveal hidden rests\tr"},
        {CommandId::ViewCollapseMultiMeasureRests, "Collapse multiple measure &rests\tqcmr"},
        {0, nullptr},
        {CommandId::NoteNext, "Advance to next note or rest\tRight Arrow"},
        {CommandId::NotePrevious, "      previous note or rest\tLeft Arrow"},
        {CommandId::NoteRuler, "Set note ruler interval\tru"},
    };
}

void CRestTool::ComputeSummary() {
    // The flags below are only ever switched on, so the old summary must be cleared first.
    m_summary = SSummary();
    bool first = true;
    for (KE::CRest* rest : SelectedRests(*this)) {
        int value = 0, dots = 0, tuplet = 0;
        SplitRestLength(RestLength(*rest), value, dots, tuplet);
        // The first rest sets the values to compare with. For a plain 480 and a dotted 480, value
        // stays 480 without a difference, dots is 0, and the second rest sets dotsDiffer and
        // someDotted, so the dot buttons show a mixed state.
        if (first) {
            m_summary.value = value, m_summary.dots = dots, m_summary.tuplet = tuplet;
            first = false;
        } else {
            m_summary.valueDiffers = m_summary.valueDiffers || value != m_summary.value;
            m_summary.dotsDiffer = m_summary.dotsDiffer || dots != m_summary.dots;
            m_summary.tupletDiffers = m_summary.tupletDiffers || tuplet != m_summary.tuplet;
        }
        for (int i = 0; i < 8; ++i) m_summary.hasValue[i] = m_summary.hasValue[i] || kValues[i] == value;
        m_summary.someDotted = m_summary.someDotted || dots == 1;
        // Index 0 is no tuplet, 1 a triplet, 2 a quintuplet; any other tuplet counts as none.
        // UpdateCmdUI finds the same index from the distance to RestNoTuplet, so the two orders
        // must agree.
        const int t = tuplet == 3 ? 1 : tuplet == 5 ? 2 : 0;
        m_summary.hasTuplet[t] = true;
        ++m_summary.count;
    }
}

void CRestTool::OnSelectionChanged(bool /*playing*/) { ComputeSummary(); }

// Must run inside an open edit. It returns false, with nothing entered, when something is missing,
// the duration is not positive or the rest would cross the barline; an engine refusal passes
// through as an exception.
bool CRestTool::AddRestAt(KE::CTrack* track, const KE::CLocation& at, long duration, int tuplet, int voice) {
    KE::CScore* score = Score();
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (!score || !conductor || !track || duration <= 0) return false;
    // A rest never crosses a barline.
    KE::CLocation end = at;
    end.AddTicks(duration, conductor->GetMeter(int(at.m_measure)));
    KE::CLocation next;
    next.InitAtMeasureStart(at.m_measure + 1);
    // Ending on the barline is allowed. In a measure of 1920 ticks, 480 ticks from 1440 end at
    // 1920 and pass, while 720 ticks from there would end at 2160 and are refused.
    if (end > next) return false;
    MarkChangedMeasure(at.m_measure);
    // Refusals raise: the caller's step is rolled back with the engine's message.
    KE::EnterRest(Song()->GetActiveUndoManager(), *track, at, duration, tuplet, voice);
    return true;
}

// The location is written just on success. The hit test also sets the tool's hit track, which
// MeasureFeedback and OnLButtonDown read afterwards.
bool CRestTool::HitLocation(CCantrixView* view, QPoint point, KE::CLocation& at) {
    SHitOptions options;
    options.mode = KE::kFindBetween;
    options.voice = CNoteToolEntry::CurrentVoice();
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (!conductor || !HitTest(view, point, options)) return false;
    // The time snaps to the note tool's step, inside the measure.
    auto* note = dynamic_cast<CNoteTool*>(Manager().NoteTool());
    // 240 serves when the manager has no note tool of this class, and the minimum of 1 keeps the
    // divisions below from dividing by zero.
    const long step = std::max<long>(note ? note->Entry().StepLength() : 240, 1);
    const long inMeasure = HitSlice().ToTicks();
    const long length = conductor->GetMeasureLengthSlice(int(HitMeasure())).ToTicks();
    // Rounds to the nearest step by integer division: with step 240, tick 350 gives 470 / 240 = 1
    // and snaps to 240, while 370 gives 490 / 240 = 2 and snaps to 480.
    long snapped = (inMeasure + step / 2) / step * step;
    // Rounding up near the end can reach the barline, which belongs to the next measure. In 1920
    // ticks, 1850 rounds to 1920 and is taken down to 7 * 240 = 1680 instead.
    if (snapped >= length) snapped = inMeasure / step * step;
    at = KE::CLocation(HitMeasure(), KE::CSlice::FromTicks(snapped));
    return true;
}

namespace {

// The ghost rest through the engine's add preview, measured or drawn.
bool DrawRestGhost(CCantrixView& view, KE::CScrivelDC& dc, KE::CTrack* track, long measure, long ticks,
                   const CRestTool& tool, bool rectangleOnly, KE::CRect* covered) {
    KE::CScore* score = view.GetScore();
    auto* page = dynamic_cast<KE::CPage*>(view.GetCurrentPage());
    KE::CPoint origin;
    if (!score || !page ||
        !page->GetStaffPointOfLocation(track, KE::CLocation(measure, KE::CSlice::FromTicks(ticks)), origin))
        return false;
    KE::CPreviewPlace place;
    place.page = page;
    place.track = track;
    place.measure = measure;
    place.slice = KE::CSlice::FromTicks(ticks);
    KE::CAddNotePreview::CRestRequest rest;
    rest.staffOrigin = origin;
    // The voice's rest height: upper voice above, lower below the middle.
    const int voice = CNoteToolEntry::CurrentVoice();
    rest.step = voice == 1 ? 0 : voice == 2 ? 6 : 3;
    rest.duration = tool.entryValue;
    rest.dots = tool.entryDot;
    rest.tuplet = tool.entryTuplet;
    // Both passes share this code so that the measured area matches what is drawn; covered is null
    // in the drawing pass.
    rest.rectangleOnly = rectangleOnly;
    return KE::DrawAddRestPreview(*score, dc, place, rest, covered);
}

}  // namespace

QRect CRestTool::MeasureFeedback(CCantrixView* view, QPoint point) {
    KE::CLocation at;
    if (!view || !IsAddMode() || !HitLocation(view, point, at)) return {};
    // Kept for PaintFeedback, which gets no mouse point of its own.
    m_ghostTrack = HitTrack();
    m_ghostMeasure = at.m_measure;
    m_ghostTicks = at.m_slice.ToTicks();
    auto dc = view->ClientContextForRegion();
    KE::CRect covered;
    if (!DrawRestGhost(*view, KE::GetScrivelDC(dc.get()), m_ghostTrack, m_ghostMeasure, m_ghostTicks, *this, true,
                       &covered))
        return {};
    // Antialiased edges reach a pixel beyond.
    return view->PageToDevice(QRect(covered.left, covered.top, covered.Width(), covered.Height()))
        .adjusted(-2, -2, 2, 2);
}

void CRestTool::PaintFeedback(CCantrixView* view, QPainter& painter) {
    KE::CScore* score = view ? view->GetScore() : nullptr;
    // The stored place may be left from an earlier move, so an empty feedback rectangle also stops
    // the drawing.
    if (!score || !m_ghostTrack || FeedbackRect().isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    KE::CScrivelDC::COptions options;
    MapPainterToPageUnits(*view, painter, options);
    {
        // The inner scope ends the drawing context before restore() takes the painter's state
        // back.
        KE::CScrivelDC dc(&painter, options);
        DrawRestGhost(*view, dc, m_ghostTrack, m_ghostMeasure, m_ghostTicks, *this, false, nullptr);
    }
    painter.restore();
}

bool CRestTool::OnLButtonDown(CCantrixView* view, Qt::KeyboardModifiers /*flags*/, QPoint point) {
    // False leaves the click to others; past the hit test it counts as used, even when no rest
    // comes of it.
    if (!IsAddMode() || !view) return false;
    KE::CLocation at;
    if (!HitLocation(view, point, at)) return false;
    const long duration = EntryDuration();
    if (!BeginToolEdit(QStringLiteral("Add Rest"), kNoReopenBit, true)) return true;
    ComputeSummary();
    bool added = false;
    try {
        // HitTrack still holds the track found by HitLocation, so no other hit test may come
        // between.
        added = AddRestAt(HitTrack(), at, duration, entryTuplet, CNoteToolEntry::CurrentVoice());
    } catch (const KE::COndrelException&) {
        // The step is closed as failed before the message is shown, so no half-done edit stays
        // open behind it.
        EndToolEdit(false);
        Frame()->ShowEngineMessage();
        return true;
    }
    // A rest crossing the barline is dropped without a word.
    EndToolEdit(added, at.m_measure);
    return true;
}

// Changes rests by entering new ones over them, one undo step for all. Returns false when no rest
// is selected or the step fails.
bool CRestTool::ChangeSelectedRests(EChange change, int amount) {
    std::vector<KE::CRest*> rests = SelectedRests(*this);
    if (rests.empty()) return false;
    struct SRestPlace {
        KE::CTrack* track;
        KE::CLocation at;
        int voice;
        long length;
    };
    // Places, voices and lengths are copied first: entering a rest can remove other selected
    // rests, and their pointers must not be read after that.
    std::vector<SRestPlace> places;
    for (KE::CRest* rest : rests)
        places.push_back({rest->GetTrack(), rest->GetChordLocation(), rest->m_voice, RestLength(*rest)});
    KE::CConductor* conductor = Song() ? Song()->GetConductor() : nullptr;
    if (!conductor) return false;
    const bool ok = signtool::RunStep(*this, QStringLiteral("Change Rest"), [&] {
        std::vector<bool> covered(places.size(), false);
        for (size_t i = 0; i < places.size(); ++i) {
            // Without this skip a covered rest would come back. Take two rests of 480 at 0 and
            // 480, set to value 960: the first new rest fills 0 to 960, and entering the second at
            // 480 would write over it up to 1440.
            if (covered[i]) continue;
            const SRestPlace& p = places[i];
            int value = 0, dots = 0, tuplet = 0;
            SplitRestLength(p.length, value, dots, tuplet);
            if (value == 0) continue;
            long length = 0;
            int newTuplet = tuplet;
            switch (change) {
            case EChange::Value:
                length = KE::DurationFromValue(amount, dots, tuplet);
                break;
            case EChange::Dots:
                length = KE::DurationFromValue(value, amount, tuplet);
                break;
            case EChange::Tuplet:
                // Dots are dropped here. A value of 480 made a triplet gives 480 / 3 = 160 ticks,
                // a quintuplet 480 / 5 = 96; amount 0 gives back the plain 480.
                newTuplet = amount;
                // A rest made a tuplet becomes the first member filling its old value.
                length = amount >= 1 ? value / amount : value;
                break;
            }
            // One refusal, such as a longer rest that no longer fits its measure, fails the whole
            // step.
            if (!AddRestAt(p.track, p.at, length, newTuplet, p.voice)) return false;
            // The later selected rests the new one covers are gone.
            KE::CLocation end = p.at;
            // The span is half open: a rest starting exactly at the end is not covered and gets
            // its own change.
            end.AddTicks(length, conductor->GetMeter(int(p.at.m_measure)));
            for (size_t j = i + 1; j < places.size(); ++j)
                if (places[j].track == p.track && places[j].at >= p.at && places[j].at < end) covered[j] = true;
        }
        return true;
    });
    ComputeSummary();
    return ok;
}

bool CRestTool::Advance(bool next) {
    KE::CScore* score = Score();
    if (!score || !score->GetSelection() || score->GetSelectionCount() == 0 || IsPlaying()) return false;
    KE::CLocation at;
    KE::CTrack* track = nullptr;
    bool isChord = false;
    if (!score->GetSelection()->MoveToNeighbourChord(next, false, at, track, isChord)) return false;
    // The selection was moved in the engine, so the tools must be told before the view is redrawn.
    Manager().NotifySelectionChanged();
    if (CCantrixView* view = ActiveView()) view->update();
    return true;
}

bool CRestTool::OnKeyDown(CCantrixView* /*view*/, int key, bool, bool, bool) {
    // The added true takes the arrow key even when there is no neighbour to move to, so nothing
    // else acts on it.
    if (key == Qt::Key_Left) return Advance(false) || true;
    if (key == Qt::Key_Right) return Advance(true) || true;
    return false;
}

bool CRestTool::OnToolCommand(int id) {
    // Decides whether the value, dot, tuplet and voice commands change the selection or set up the
    // next rest.
    const bool editSelection = IsSelectMode() && SelectionCount() > 0;
    auto enterAddModeIfIdle = [&] {
        if (IsSelectMode() && SelectionCount() == 0) MouseModes().OnAddMode();
    };
    // The value is the distance from RestValueBase, and just the eight entries of kValues are
    // accepted; other ids in the range fall through.
    if (id >= CommandId::RestValueBase + 15 && id <= CommandId::RestValueBase + 1920 &&
        (id == CommandId::RestValueBase + 1920 || id == CommandId::RestValueBase + 960 ||
         id == CommandId::RestValueBase + 480 || id == CommandId::RestValueBase + 240 ||
         id == CommandId::RestValueBase + 120 || id == CommandId::RestValueBase + 60 ||
         id == CommandId::RestValueBase + 30 || id == CommandId::RestValueBase + 15)) {
        if (editSelection) return ChangeSelectedRests(EChange::Value, id - CommandId::RestValueBase) || true;
        enterAddModeIfIdle();
        entryValue = id - CommandId::RestValueBase;
        return true;
    }
    if (id == CommandId::RestNoDot || id == CommandId::RestOneDot) {
        // One dotted rest among the selected takes the dots from all; if there is none, all get
        // one. For entry the dot is simply flipped.
        if (editSelection) return ChangeSelectedRests(EChange::Dots, m_summary.someDotted ? 0 : 1) || true;
        enterAddModeIfIdle();
        entryDot = entryDot ? 0 : 1;
        return true;
    }
    if (id == CommandId::RestNoTuplet || id == CommandId::RestTriplet || id == CommandId::RestQuintuplet) {
        const int tuplet = id == CommandId::RestTriplet ? 3 : id == CommandId::RestQuintuplet ? 5 : 0;
        if (editSelection) return ChangeSelectedRests(EChange::Tuplet, tuplet) || true;
        enterAddModeIfIdle();
        entryTuplet = tuplet;
        return true;
    }
    // The test relies on the voice ids lying together. Single is voice 0, lower 2, and the
    // remaining ids mean upper, voice 1.
    if (id >= CommandId::NoteSingleVoice && id <= CommandId::RestUpperVoice2) {
        const int voice = id == CommandId::NoteSingleVoice ? 0 : id == CommandId::NoteLowerVoice ? 2 : 1;
        if (!editSelection) {
            // Written through the reference that the note tool's entry code hands out, so later
            // hit tests, ghosts and added rests use this voice.
            CNoteToolEntry::CurrentVoice() = voice;
            return true;
        }
        // The engine moves notes between voices, never rests: without notes there is no step.
        bool notes = false;
        for (KE::COndrel* o : signtool::SelectedObjects(*this)) notes = notes || KE::CChord::GetChordOf(o, false);
        if (!notes) return true;
        KE::CScore* score = Score();
        signtool::RunStep(*this, QStringLiteral("Change Voice"), [&] { return KE::ChangeVoice(*score, voice) != 0; });
        Manager().Refresh();
        return true;
    }
    if (id == CommandId::RestToggleHidden) {
        std::vector<KE::CRest*> rests = SelectedRests(*this);
        if (rests.empty()) return true;
        // A mixed selection is first made visible: with one hidden rest of three, this command
        // shows all three and the next one hides them all.
        bool anyHidden = false;
        for (KE::CRest* rest : rests) anyHidden = anyHidden || rest->GetHiddenValue() > 0;
        for (KE::CRest* rest : rests) MarkChangedMeasure(rest->GetChordMeasureIndex());
        signtool::RunStep(*this, anyHidden ? QStringLiteral("Unhide Rest") : QStringLiteral("Hide Rest"), [&] {
            for (KE::CRest* rest : rests) rest->SetHidden(!anyHidden);
            return true;
        });
        return true;
    }
    if (id == CommandId::RestRevealHidden) {
        KE::CSong* song = Song();
        KE::CStaffArrangement* part = song ? song->GetCurrentPart() : nullptr;
        if (!part) return true;
        KE::CHideTypesOfObjects types;
        // The whole set is read, one field flipped and the set written back, so the other hiding
        // choices stay as they are.
        part->GetHiddenObjectTypes(types);
        types.m_RevealHiddenRests = types.m_RevealHiddenRests ? 0 : 1;
        if (!BeginToolEdit(
                types.m_RevealHiddenRests ? QStringLiteral("Reveal Hidden Rests") : QStringLiteral("Hide Hidden Rests"),
                0, false))
            return true;
        part->SetHiddenObjectTypes(song->GetActiveUndoManager(), types);
        // The setting holds for the whole part, so the change is reported from measure 0.
        MarkChangedMeasure(0);
        EndToolEdit(true);
        return true;
    }
    if (id == CommandId::NoteNext || id == CommandId::NotePrevious) return Advance(id == CommandId::NoteNext) || true;
    // The tuplet and note-ruler commands belong to the note tool.
    if (id == CommandId::NoteDivideTuplet || id == CommandId::NoteJoinTuplets || id == CommandId::NoteRuler) {
        CTool* note = Manager().NoteTool();
        return note && note != this && note->OnToolCommand(id);
    }
    return CTool::OnToolCommand(id);
}

// Reads m_summary instead of the selection for values, dots and tuplets, so it depends on
// ComputeSummary having run since the last change. In checked, 0 is off, 1 on and 2 mixed.
bool CRestTool::UpdateCmdUI(int command, bool& enabled, int& checked) const {
    const bool playing = IsPlaying();
    const bool select = IsSelectMode() && SelectionCount() > 0;
    const SSummary& s = m_summary;
    auto tri = [](bool some, bool differs) { return differs ? 2 : some ? 1 : 0; };
    if (command >= CommandId::RestValueBase + 15 && command <= CommandId::RestValueBase + 1920) {
        enabled = !playing;
        const int value = command - CommandId::RestValueBase;
        if (!select) {
            checked = value == entryValue;
        } else {
            bool has = false;
            // With a 480 and a 240 selected both their buttons show 2 and the others 0; with two
            // of 480 the one button shows 1.
            for (int i = 0; i < 8; ++i) has = has || (kValues[i] == value && s.hasValue[i]);
            checked = s.valueDiffers && has ? 2 : has ? 1 : 0;
        }
        return true;
    }
    if (command == CommandId::RestNoDot || command == CommandId::RestOneDot) {
        enabled = !playing;
        checked = select ? tri(s.someDotted, s.dotsDiffer) : entryDot != 0;
        return true;
    }
    if (command == CommandId::RestNoTuplet || command == CommandId::RestTriplet ||
        command == CommandId::RestQuintuplet) {
        enabled = !playing;
        const int index = command - CommandId::RestNoTuplet;
        const int tuplet = index == 1 ? 3 : index == 2 ? 5 : 0;
        checked = select ? (s.hasTuplet[index] ? (s.tupletDiffers ? 2 : 1) : 0) : entryTuplet == tuplet;
        return true;
    }
    if (command >= CommandId::NoteSingleVoice && command <= CommandId::RestUpperVoice2) {
        enabled = !playing;
        if (!select) {
            checked = command == CommandId::NoteSingleVoice && CNoteToolEntry::CurrentVoice() == 0;
        } else {
            // Voices other than 0 are counted together. Two rests in voice 0 and one in voice 1
            // give mine 2 and theirs 1 for the single-voice button, which shows mixed; an object
            // that is no rest clears the check.
            int single = 0, multi = 0, other = 0;
            for (KE::COndrel* o : signtool::SelectedObjects(*this)) {
                auto* rest = dynamic_cast<KE::CRest*>(o);
                if (!rest)
                    ++other;
                else if (rest->m_voice == 0)
                    ++single;
                else
                    ++multi;
            }
            const int mine = command == CommandId::NoteSingleVoice ? single : multi;
            const int theirs = command == CommandId::NoteSingleVoice ? multi : single;
            checked = other ? 0 : mine && theirs ? 2 : mine ? 1 : 0;
        }
        return true;
    }
    if (command == CommandId::RestToggleHidden) {
        const std::vector<KE::CRest*> rests = SelectedRests(*this);
        enabled = !rests.empty();
        int hidden = 0;
        for (KE::CRest* rest : rests) hidden += rest->GetHiddenValue() > 0;
        // None hidden gives 0, all hidden 1, some of them 2: two of three show the mixed state.
        checked = rests.empty() || hidden == 0 ? 0 : hidden == int(rests.size()) ? 1 : 2;
        return true;
    }
    if (command == CommandId::RestRevealHidden) {
        enabled = true;
        KE::CSong* song = Song();
        KE::CStaffArrangement* part = song ? song->GetCurrentPart() : nullptr;
        KE::CHideTypesOfObjects types;
        if (part) part->GetHiddenObjectTypes(types);
        checked = types.m_RevealHiddenRests != 0;
        return true;
    }
    if (command == CommandId::NoteNext || command == CommandId::NotePrevious) {
        enabled = SelectionCount() > 0 && !playing;
        return true;
    }
    if (command == CommandId::NoteDivideTuplet || command == CommandId::NoteJoinTuplets ||
        command == CommandId::NoteRuler) {
        CTool* note = Manager().NoteTool();
        return note && note != this && note->UpdateCmdUI(command, enabled, checked);
    }
    return CTool::UpdateCmdUI(command, enabled, checked);
}

}  // namespace CX
