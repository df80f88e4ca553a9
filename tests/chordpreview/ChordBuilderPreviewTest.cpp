// The chord builder's grand staff: a chord's voicing written on the treble
// and bass staves with the name's spelling, the root following the written
// notes, and the drawn preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "scrivel/chords/ChordBuilderPreview.h"
#include "scrivel/chords/ChordNameFormat.h"
#include "scrivel/chords/ChordVoicing.h"
#include "scrivel/engrave/EngraveNote.h"
#include "scrivel/engravedraw/DrawnEngravingPass.h"
#include "scrivel/engravedraw/EngraveDrawLayer.h"
#include "scrivel/engravedraw/EngraveLayoutHooks.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/PitchName.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureSlice.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolsLayer.h"
#include "tests/GoldenImage.h"
#include "tests/engrave/GuiApplication.h"

namespace KE::test {
namespace {

// The song the dialog would load: one 4/4 measure, a treble and a bass staff.
CSong* MakePreviewSong() {
    auto* song = new CSong(nullptr, nullptr, nullptr, 0);
    const CMeterDef four(4, 4);
    song->GetConductor()->AddMeasures(nullptr, four, four.GetDefaultBeatGrouping(), 1, FinalBarline::Stays);
    CTrack* before = nullptr;
    for (int clef : {int(kClefTreble), int(kClefBass)}) {
        CTrack* track = song->GetTrackList()->AddTrack(nullptr, Placement::After, before);
        track->EnsureMeasureCount(nullptr, 1);
        track->SetClefForMeasures(nullptr, 0, 0, clef);
        song->GetCurrentStaffArrangement()->AddStaffDescription(nullptr, track, Placement::After, nullptr);
        before = track;
    }
    return song;
}

class ChordPreview : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        RegisterEngraveDrawLayer();
        RegisterSymbolsLayer();
    }

    CChordBuilderPreview preview{MakePreviewSong(), true, 100};
    CDrawnEngravingPass pass;
    CEngraveLayoutHooks hooks;
    static constexpr LONG kDpi = 100;
    const CSize frame{360, 300};

    static CChordNameFormat Chord(const char* text) {
        CChordNameFormat f;
        EXPECT_TRUE(f.Parse(text));
        return f;
    }
    // The pitches held at the measure's start on staff 0 or 1, lowest first.
    std::vector<int> Pitches(int staff) {
        std::vector<int> out;
        CTrackMeasure* m = preview.GetStaffTrack(staff)->GetMeasure(0, nullptr, CreateMissing::No);
        CTrackMeasureSlice* slice = m ? m->GetFirstSlice() : nullptr;
        if (slice)
            for (CTrackMeasureNote* n : slice->GetNotes()) out.push_back(dynamic_cast<CEngraveNote*>(n)->GetPitch());
        std::sort(out.begin(), out.end());
        return out;
    }
    // "staff:name" of every drawn head, e.g. "0:Eb4"; the octave counts from C.
    std::multiset<std::string> WrittenHeads() {
        std::vector<CNoteHead*> heads;
        preview.CollectNoteHeads(heads);
        std::multiset<std::string> out;
        for (CNoteHead* h : heads) {
            char letter = 0;
            LONG accidental = 0;
            h->GetLetterAndAccidental(letter, accidental);
            std::string name(1, letter);
            if (accidental == 1) name += '#';
            if (accidental == 4) name += 'b';
            const int staff = h->GetChord()->GetTrack() == preview.GetStaffTrack(0) ? 0 : 1;
            out.insert(std::to_string(staff) + ":" + name + std::to_string(h->GetPitch() / 12 - 1));
        }
        return out;
    }
};

TEST_F(ChordPreview, TheVoicingIsSplitBetweenTheStaves) {
    preview.ShowChord(Chord("C/E"));
    EXPECT_EQ(Pitches(0), (std::vector<int>{60, 64, 67}));
    EXPECT_EQ(Pitches(1), (std::vector<int>{40}));
    preview.Layout(kDpi, frame, &pass, &hooks);
    EXPECT_EQ(WrittenHeads(), (std::multiset<std::string>{"0:C4", "0:E4", "0:G4", "1:E2"}));

    // One staff shown: every note goes to it; a new chord replaces the old.
    preview.ShowStaves(false, true);
    preview.ShowChord(Chord("C/E"));
    EXPECT_EQ(Pitches(0), (std::vector<int>{}));
    EXPECT_EQ(Pitches(1), (std::vector<int>{40, 60, 64, 67}));
    preview.Layout(kDpi, frame, &pass, &hooks);
    EXPECT_EQ(WrittenHeads(), (std::multiset<std::string>{"1:E2", "1:C4", "1:E4", "1:G4"}));
    preview.ShowStaves(true, false);
    preview.ShowChord(Chord("Am"));
    EXPECT_EQ(Pitches(0), (std::vector<int>{69, 72, 76}));
    EXPECT_EQ(Pitches(1), (std::vector<int>{}));
}

TEST_F(ChordPreview, NotesKeepTheNamesSpellingAndTheRootFollowsTheWrittenNotes) {
    preview.ShowChord(Chord("Ebm7/Bb"));
    preview.Layout(kDpi, frame, &pass, &hooks);
    EXPECT_EQ(WrittenHeads(), (std::multiset<std::string>{"0:Eb4", "0:Gb4", "0:Bb4", "0:Db5", "1:Bb2"}));

    // The dialog's chord was typed with sharps; the written Db and Bb win.
    preview.ShowChord(Chord("Db7/Ab"));
    preview.Layout(kDpi, frame, &pass, &hooks);
    CChordNameFormat typed = Chord("C#7/G#");
    std::vector<CNoteHead*> heads;
    preview.CollectNoteHeads(heads);
    bool changed = false;
    for (CNoteHead* h : heads) {
        char letter = 0;
        LONG accidental = 0;
        h->GetLetterAndAccidental(letter, accidental);
        changed |= CChordVoicing::AdoptSpellingFromNote(typed, letter, accidental);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(typed.FormatName(), "Db7/Ab");
}

// Two states of the preview side by side: C/E (ledger lines on both staves)
// and Ebm7/Bb (a flat on every note).
// The chords drawn side by side by previews at the zoom, each in its frame.
QImage DrawChords(int zoom, const CSize& frame, std::initializer_list<const char*> names) {
    CChordBuilderPreview preview(MakePreviewSong(), true, zoom);
    CDrawnEngravingPass pass;
    CEngraveLayoutHooks hooks;
    QImage image(int(frame.cx * LONG(names.size())), int(frame.cy), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    int x = 0;
    for (const char* name : names) {
        CChordNameFormat chord;
        chord.Parse(name);
        preview.ShowChord(chord);
        preview.Layout(100, frame, &pass, &hooks);
        preview.DrawAt(painter, x, 0);
        x += int(frame.cx);
    }
    painter.end();
    return image;
}

// C/E (ledger lines on both staves) and Ebm7/Bb (a flat on every note).
TEST_F(ChordPreview, TheGrandStaffAsDrawn) {
    const QImage image = DrawChords(100, frame, {"C/E", "Ebm7/Bb"});
    if (qEnvironmentVariableIsSet("KE_INSPECT"))
        DrawChords(300, CSize(frame.cx * 3, frame.cy * 3), {"C/E", "Ebm7/Bb"}).save("inspect_chord_preview.png");
    CheckAgainstGoldenIn(KE_TEST_DATA_DIR "/../chords/golden", image, "chord_builder_preview");
}

}  // namespace
}  // namespace KE::test
