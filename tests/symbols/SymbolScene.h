#pragma once
// A song, a score and an engraving system that the symbol tests fill with
// real drawn symbols bound to engraved stand-ins, a small engraving step that
// decides stems, seconds, accidentals and dots as the engraving pass would,
// a real measuring context, and the layout and drawing of the pages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "FakeEngraves.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/layout/LayoutDC.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Song.h"

namespace KE {
class CChord;
class CChordCell;
class CMeasure;
class CNoteHead;
class CPage;
class CRest;
class CSystem;
class CScrivelDC;
}  // namespace KE

namespace symboltest {

// Qt's font engines need a GUI application (offscreen).
void EnsureGuiApplication();

// A note of a chord: pitch, staff step and shown accidental (16 none).
struct Note {
    int pitch;
    LONG step;
    LONG accidental = 16;
};

class SymbolScene {
public:
    SymbolScene(int tracks, int measures, CMeterDef meter = CMeterDef(4, 4));
    ~SymbolScene();

    CScore& Score() { return *m_score; }
    CStaffArrangement* Part() const;
    CConductor* Conductor() const;
    // A measuring context at 100 dpi (the unit tests' geometry).
    COndrelDC* DC() { return m_dc.get(); }
    CScrivelDC& ScrivelDC();

    // The engraving system of measures first .. first + count - 1.
    CSystem* Engrave(LONG first, LONG count);
    CMeasure* Measure(LONG measure, int staff = 0) const;
    // The chord cell at a tick (made when missing).
    CChordCell* Cell(LONG measure, int staff, LONG tick);
    // A chord of the notes (top first or any order), of a note value (-2 whole
    // ... 3 32nd) and dots, engraved by the small engraving step.
    CChord* AddChord(LONG measure, int staff, LONG tick, int voice, const std::vector<Note>& notes, LONG value,
                     LONG dots = 0, LONG stem = 0);
    CRest* AddRest(LONG measure, int staff, LONG tick, int voice, LONG value, LONG dots = 0);
    // A meter cell at the measure's start.
    void AddMeter(LONG measure, const CMeterDef& meter);
    FakeNote* NoteOf(CNoteHead* head) const;
    CNoteHead* Head(CChord* chord, size_t index) const;

    // Lays the pages out for letter paper with the real measuring context.
    void LayOut(LONG dpi = 100);
    CPage* Page(LONG index) const;
    QImage Render(LONG page, LONG dpi = 100);

    CSong m_song{nullptr, nullptr, nullptr, 1};
    std::vector<CTrack*> m_tracks;
    std::unique_ptr<CScore> m_score;
    FakeServices m_services;
    std::vector<std::unique_ptr<FakeNote>> m_notes;
    std::vector<std::unique_ptr<FakeArticulation>> m_articulations;
    std::unique_ptr<CLayoutDC> m_dc;
};

// The engraving pass's note-level decisions for one chord: stem direction and
// end, the side of seconds, accidental and dot places.
void MiniEngrave(CChord& chord, CScrivelDC& dc, LONG stem);

// Compares an image with the committed golden image of that name (written
// with KE_UPDATE_GOLDEN=1); the image is also written into the build folder.
void CheckAgainstGolden(const QImage& image, const char* name);

}  // namespace symboltest
