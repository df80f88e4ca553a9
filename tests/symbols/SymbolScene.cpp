/*
 * Builds a small song and score for symbol tests, lets them place chords, rests and meters by
 * hand, and turns the result into pages and images. The constructor makes the song, its staves and
 * the score; Engrave must follow before any symbol is added, because staff measures are found
 * through the score's systems. LayOut then breaks the music into pages and Render draws one of
 * them. Each note head points at a fake note that the scene owns, so the scene must outlive any
 * use of its heads. MiniEngrave gives chords the stems, flips and offsets that drawing needs.
 */
#include "SymbolScene.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "scrivel/draw/MusicFont.h"
#include "scrivel/layout/EngravingSystem.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/PageDrawing.h"
#include "scrivel/layout/PageLoop.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/layout/RepaginationOptions.h"
#include "scrivel/layout/ScrivelLayoutDC.h"
#include "scrivel/layout/Staff.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalMeasure.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/score/RepaginationJob.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/ChordCell.h"
#include "scrivel/symbols/Meter.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/Rest.h"
#include "scrivel/symbols/SymbolLayoutHooks.h"
#include "scrivel/symbols/SymbolScoreServices.h"
#include "tests/GoldenImage.h"

#ifndef KE_SYMBOLS_GOLDEN_DIR
// Used only when the build sets no directory. The two parts are joined as adjacent string
// literals, so KE_TEST_DATA_DIR has to be a literal too.
#define KE_SYMBOLS_GOLDEN_DIR KE_TEST_DATA_DIR "/../symbols/golden"
#endif

namespace symboltest {

// Does nothing once an application exists, as Qt allows only one. The platform is set before the
// constructor, which reads it; offscreen lets the tests run without a display.
void EnsureGuiApplication() {
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt keeps referring to argc and argv for as long as the application lives.
    static int argc = 1;
    static char name[] = "test_symbols";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the process
    BuildMusicFontCharClasses();
}

// The scene registers its own services as the current ones and the destructor replaces them with
// null, so scenes should follow one another and not overlap.
SymbolScene::SymbolScene(int tracks, int measures, CMeterDef meter) {
    EnsureGuiApplication();
    CSymbolScoreServices::RegisterDefault();
    CEngraveServices::Register(&m_services);
    m_song.GetConductor()->AddMeasures(nullptr, meter, meter, measures, FinalBarline::Stays);
    CStaffArrangement* part = m_song.GetCurrentStaffArrangement();
    for (int i = 0; i < tracks; ++i) {
        CTrack* track = m_song.GetTrackList()->AddTrack(nullptr, Placement::After, nullptr);
        // Gives the track as many measures as the conductor was given above.
        track->EnsureMeasureCount(nullptr, measures);
        track->SetName(nullptr, ("Track " + std::to_string(i + 1)).c_str(), 0);
        part->AddStaffDescription(nullptr, track, Placement::After, nullptr);
        m_tracks.push_back(track);
    }
    m_score = std::make_unique<CScore>(&m_song, nullptr);
    m_dc = CreateMeasuringContext(100);
    const CSize size = GetLogicalPageSize(part->GetPageOptions(), *m_dc);
    m_score->SetPageSize(size.cx, size.cy);
}

SymbolScene::~SymbolScene() {
    // The score goes while the services are still registered and the fake notes behind its heads
    // still exist.
    m_score.reset();
    CEngraveServices::Register(nullptr);
}

CStaffArrangement* SymbolScene::Part() const { return m_song.GetCurrentStaffArrangement(); }

CConductor* SymbolScene::Conductor() const { return m_song.GetConductor(); }

CScrivelDC& SymbolScene::ScrivelDC() { return static_cast<CScrivelLayoutDC*>(m_dc.get())->GetScrivelDC(); }

CSystem* SymbolScene::Engrave(LONG first, LONG count) {
    CSystem* system = CreateEngravingSystem(*m_score, Part(), first, count);
    // Covers first up to first + count - 1: Engrave(0, 2) spaces measures 0 and 1.
    for (LONG m = first; m < first + count; ++m) system->GetVerticalMeasure(m)->AddLeadingSpace();
    return system;
}

// Staves count from 0. Null means that no system holds the measure yet or that the system has too
// few staves.
CMeasure* SymbolScene::Measure(LONG measure, int staff) const {
    auto* system = dynamic_cast<CSystem*>(m_score->FindSystemOfMeasure(measure));
    if (!system || staff >= LONG(system->GetStaves().size())) return nullptr;
    return system->GetStaves()[size_t(staff)]->GetMeasure(measure);
}

CChordCell* SymbolScene::Cell(LONG measure, int staff, LONG tick) {
    CMeasure* m = Measure(measure, staff);
    if (!m) return nullptr;
    const CSlice slice = CSlice::FromTicks(tick);
    // Reuses the cell at this tick, so that two voices added at the same place share one.
    if (CCell* cell = m->FindVerticalObject(kStaffRowKind, slice, RUNTIME_CLASS(CChordCell)))
        return static_cast<CChordCell*>(cell);
    return new CChordCell(m, slice);
}

namespace {

// Ticks of a note value: -2 is a whole note of 1920, 0 a quarter of 480, 1 an eighth of 240.
// Anything below -2 gives 3840, which also avoids a negative shift. Each dot adds half of what was
// added before: a quarter with two dots is 480 + 240 + 120 = 840.
LONG LengthOf(LONG value, LONG dots) {
    LONG length = value >= -2 ? 1920 >> (value + 2) : 3840;
    LONG add = length / 2;
    for (LONG i = 0; i < dots; ++i, add /= 2) length += add;
    return length;
}

}  // namespace

CChord* SymbolScene::AddChord(LONG measure, int staff, LONG tick, int voice, const std::vector<Note>& notes, LONG value,
                              LONG dots, LONG stem) {
    CChordCell* cell = Cell(measure, staff, tick);
    auto* chord = new CChord(cell, voice);
    chord->m_headKind = value <= -3 ? kHeadBreve : value == -2 ? kHeadWhole : value == -1 ? kHeadHalf : kHeadFilled;
    // Whole notes and longer get -2, halves and quarters 0, and shorter values their own number,
    // so an eighth gets 1.
    chord->m_flags = value <= -2 ? -2 : std::max<LONG>(value, 0);
    chord->m_dots = dots;
    chord->SetSpan(LengthOf(value, dots));
    for (const Note& n : notes) {
        auto note = std::make_unique<FakeNote>();
        note->m_pitch = n.pitch;
        note->m_voice = voice;
        note->m_track = m_tracks[size_t(staff)];
        note->m_location = CLocation(measure, CSlice::FromTicks(tick));
        // The head keeps a plain pointer to the note. Moving the unique_ptr into m_notes leaves
        // the note where it is, so the pointer holds while the vector grows.
        auto* head = new CNoteHead(chord, n.step, note.get());
        head->SetAccidentalCode(n.accidental);
        m_notes.push_back(std::move(note));
    }
    // Comes last, since it reads the voice, the flags and all the heads set above.
    MiniEngrave(*chord, ScrivelDC(), stem);
    return chord;
}

CRest* SymbolScene::AddRest(LONG measure, int staff, LONG tick, int voice, LONG value, LONG dots) {
    CChordCell* cell = Cell(measure, staff, tick);
    auto* rest = new CRest(cell, voice);
    rest->m_headKind = value == -2 ? kHeadWhole : value == -1 ? kHeadHalf : kHeadFilled;
    rest->m_flags = std::max<LONG>(value, 0);
    rest->m_dots = dots;
    rest->SetSpan(LengthOf(value, dots));
    return rest;
}

void SymbolScene::AddMeter(LONG measure, const CMeterDef& meter) { new CMeter(Measure(measure, 0), meter); }

// The cast holds for heads made by AddChord, which gives each one a FakeNote.
FakeNote* SymbolScene::NoteOf(CNoteHead* head) const { return static_cast<FakeNote*>(head->GetEngraveNote()); }

CNoteHead* SymbolScene::Head(CChord* chord, size_t index) const { return chord->GetNoteHeads().at(index); }

void SymbolScene::LayOut(LONG dpi) {
    // Static, so that the hooks outlast each job that is handed their address.
    static CSymbolLayoutHooks hooks;
    auto dc = CreateMeasuringContext(dpi);
    // The page size is taken before the context is moved into the job, and again for every layout
    // because dpi may differ from the constructor's.
    const CSize size = GetLogicalPageSize(Part()->GetPageOptions(), *dc);
    m_score->SetPageSize(size.cx, size.cy);
    CRepaginationJob job(m_score.get(), std::make_unique<CPageLoop>(Part(), CRepaginationOptions{}, &hooks),
                         std::move(dc), nullptr, 10000);
    // Called directly and not on a thread of its own, so the pages are ready when it returns. A
    // failure marks the test as failed but does not stop it.
    RepaginationThreadProc(job);
    if (auto failure = TakeLayoutFailure(*m_score)) ADD_FAILURE() << "layout failed: " << failure->GetMessage();
}

CPage* SymbolScene::Page(LONG index) const { return dynamic_cast<CPage*>(m_score->GetPage(index)); }

QImage SymbolScene::Render(LONG page, LONG dpi) { return RenderPage(*m_score, page, dpi); }

// ---- the small engraving step ----

void MiniEngrave(CChord& chord, CScrivelDC& dc, LONG stem) {
    const auto& heads = chord.GetNoteHeads();
    if (heads.empty()) return;
    // Steps grow downwards and the heads run from top to bottom, so the front one is the highest.
    const LONG top = heads.front()->m_step, bottom = heads.back()->m_step;
    // Without a given stem, the middle of the outer heads decides: steps 2 and 5 give 3, at or
    // above the middle line at 4, so the stem goes down. An upper or lower voice overrides even a
    // given stem.
    chord.m_stemDirection = stem ? stem : ((top + bottom) / 2 <= 4 ? kStemDown : kStemUp);
    if (chord.m_voice == kVoiceUpper) chord.m_stemDirection = kStemUp;
    if (chord.m_voice == kVoiceLower) chord.m_stemDirection = kStemDown;
    // The first flag needs no extra length and each further one adds 32, so three flags add 64.
    const LONG extra = std::max<LONG>(chord.m_flags - 1, 0) * 32;
    // The stem runs 224 beyond the outermost head and at least to the middle line at 128. An
    // upward stem from step 12 would end at 384 - 224 = 160 and is drawn on to 128.
    if (chord.m_stemDirection == kStemUp)
        chord.m_stemEnd = std::min<LONG>(top * 32 - 224 - extra, 128);
    else
        chord.m_stemEnd = std::max<LONG>(bottom * 32 + 224 + extra, 128);
    // Seconds: the head a step from an unflipped neighbour goes to the other
    // side.
    const bool up = chord.m_stemDirection == kStemUp;
    const LONG n = LONG(heads.size());
    // Far from any real step, so the first head is never taken for a second.
    LONG previous = 1000;
    bool previousFlipped = false;
    for (LONG k = 0; k < n; ++k) {
        // Walks from the stem's far end: bottom to top for an upward stem, top to bottom
        // otherwise. In a cluster on steps 3, 4 and 5 only the head on 4 flips, because a head
        // next to a flipped one stays.
        CNoteHead* h = heads[size_t(up ? n - 1 - k : k)];
        const bool second = std::abs(h->m_step - previous) == 1 && !previousFlipped;
        h->m_flipped = second;
        previous = h->m_step;
        previousFlipped = second;
    }
    const LONG w = dc.Metrics().noteheadWidthLogical;
    bool leftFlipped = false;
    // With the stem down, flipped heads stand to the left, so the accidentals start one head width
    // further out.
    for (CNoteHead* h : heads) leftFlipped = leftFlipped || (h->m_flipped && !up);
    // Accidentals: right to left in columns, a new column when the one before is
    // within six steps.
    LONG column = leftFlipped ? -w : 0;
    LONG lastStep = -1000;
    LONG lastLeft = column;
    for (CNoteHead* h : heads) {
        const LONG code = h->GetAccidentalCode();
        // Heads with any other code take no column and do not count as the accidental before.
        if (!((code >= 1 && code <= 5) || (code >= 9 && code <= 13))) continue;
        const CRect box = dc.GetSymbolBounds(code, false, h->m_step, false, 0);
        LONG right = column - 24;
        // Steps 2 and 5 are three apart, so the second accidental goes 16 left of the first. One
        // on step 11, six below the last, returns to the first column.
        if (h->m_step - lastStep < 6) right = lastLeft - 16;
        // Subtracting box.right puts the symbol's right edge exactly at right, wherever its own
        // origin lies.
        h->SetAccidentalOffset(right - box.right);
        lastLeft = right - box.Width();
        lastStep = h->m_step;
    }
    // Dots to the right of the rightmost head, in the space above a line.
    LONG right = w;
    // With the stem up, flipped heads stand to the right, so all dots move out past a second head
    // width.
    for (CNoteHead* h : heads)
        if (h->m_flipped && up) right = std::max<LONG>(right, 2 * w);
    // Even steps are lines: their dots go up by one step of 32. Odd steps are spaces already and
    // need no shift.
    for (CNoteHead* h : heads) h->SetDotOffsets(right + 24, h->m_step % 2 == 0 ? -32 : 0);
}

// ---- golden images ----

void CheckAgainstGolden(const QImage& image, const char* name) {
    KE::test::CheckAgainstGoldenIn(KE_SYMBOLS_GOLDEN_DIR, image, name);
}

}  // namespace symboltest
