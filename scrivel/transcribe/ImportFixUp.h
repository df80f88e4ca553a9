#pragma once
// A fix-up recommended after a MIDI file was opened and transcribed: split
// a staff into hands, put a left-hand staff below its right hand, move the
// keyboard staves to the top, write a guitar an octave higher, or break the
// chords of a single-note instrument into single notes. The analysis reads
// the tracks' sounds and played notes; applying a fix-up is the view's work.
#include <string>
#include <vector>

namespace KE {

class CSong;
class CTrack;

class CImportFixUp {
public:
    enum EKind { kSplitHands, kReverseHands, kKeyboardToTop, kGuitarOctave, kSoloInstrument };
    // Which kinds the analysis looks for.
    struct SSwitches {
        bool splitHands = true;
        bool reverseHands = true;
        bool keyboardToTop = true;
        bool guitarOctave = true;
        bool soloInstrument = true;
        bool Any() const { return splitHands || reverseHands || keyboardToTop || guitarOctave || soloInstrument; }
    };

    CImportFixUp(EKind kind, CTrack* track, CTrack* second = nullptr)
        : m_kind(kind), m_track(track), m_second(second) {}

    EKind Kind() const { return m_kind; }
    CTrack* Track() const { return m_track; }
    CTrack* SecondTrack() const { return m_second; }
    void SetTrack(CTrack* track) { m_track = track; }
    void SetSecondTrack(CTrack* track) { m_second = track; }
    // The question the dialog asks, or the progress text while it is applied.
    std::string Describe(bool question) const;

    // Appends the fix-ups of the switched-on kinds, keyboard moves first.
    static void Analyse(const CSong& song, const SSwitches& switches, std::vector<CImportFixUp>& list);

    // Programs (from 0) of the guitars and of the instruments that play one note at a time.
    static bool IsGuitarProgram(int program);
    static bool IsSingleNoteProgram(int program);

private:
    EKind m_kind;
    CTrack* m_track;
    CTrack* m_second;
};

}  // namespace KE
