/*
 * Implements the engraved link interfaces with plain public fields, so a test can set up a state
 * directly, pass the object to symbol code and read back the result. FakeLink supplies the shared
 * bookkeeping and each derived class adds the values of its own kind. Setters mostly just store,
 * and operations such as cutting or joining a note are logged rather than carried out.
 * FakeServices owns the objects it creates and finds them again through KeyOf, which turns a
 * track, a location and a voice into a map key. The pointers it returns are borrowed and last
 * until their entry is replaced or the services are destroyed.
 */
#pragma once
// Stand-ins for the engraved layer that the symbol tests build themselves:
// one small object per kind of engraved object, recording the edits made
// through it, and services that keep them by song position.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "scrivel/foundation/Location.h"
#include "scrivel/symbols/EngraveArticulationLink.h"
#include "scrivel/symbols/EngraveBarlineLink.h"
#include "scrivel/symbols/EngraveDynamicLink.h"
#include "scrivel/symbols/EngraveFingeringLink.h"
#include "scrivel/symbols/EngraveFreeTextLink.h"
#include "scrivel/symbols/EngraveNoteLink.h"
#include "scrivel/symbols/EngraveOrnamentLink.h"
#include "scrivel/symbols/EngravePageTextLink.h"
#include "scrivel/symbols/EngraveServices.h"
#include "scrivel/symbols/EngraveSoundChangeLink.h"
#include "scrivel/symbols/EngraveStyleMarkLink.h"

namespace symboltest {

using namespace KE;

// The twin chain and the song position every fake keeps.
template <typename Base>
class FakeLink : public Base {
public:
    // The twin is a borrowed pointer: nothing here deletes it or links it back to this object.
    COndrel* GetDrawnTwin() const override { return m_twin; }
    void SetDrawnTwin(COndrel* twin) override { m_twin = twin; }
    // Sets a flag and leaves the object in its container, so lookups by position still return it.
    // GetPageTexts is different and skips flagged texts.
    void DeleteFromSong(CUndoManager*, bool) override { m_deleted = true; }
    CTrack* GetLinkTrack() const override { return m_track; }
    // Succeeds even when no location was set, and then reports the default one.
    bool GetSliceLocation(CLocation& location) const override {
        location = m_location;
        return true;
    }
    // Counts the requests, so a test can check how often an edit asked for invalidation.
    void InvalidateSlice() override { ++m_invalidated; }

    COndrel* m_twin = nullptr;
    bool m_deleted = false;
    int m_invalidated = 0;
    CTrack* m_track = nullptr;
    CLocation m_location;
};

// A note whose answers depend on two switches: m_hasEvent decides whether there is an event
// pointer, and m_hasNoteOff whether the stored release values or substitutes for them are
// reported.
class FakeNote : public FakeLink<CEngraveNoteLink> {
public:
    // The value 1 is a marker that is merely not null; nothing may dereference it.
    CMidiEvent* GetNoteEvent() const override { return m_hasEvent ? reinterpret_cast<CMidiEvent*>(1) : nullptr; }
    bool HasNoteOff() const override { return m_hasNoteOff; }
    // The cast keeps the low eight bits, so m_pitch has to stay within 0 to 255 to be reported
    // unchanged.
    BYTE GetPitch() const override { return BYTE(m_pitch); }
    int GetVelocity() const override { return m_velocity; }
    int GetReleaseVelocity() const override { return m_hasNoteOff ? m_releaseVelocity : 64; }
    LONG GetAttackTime() const override { return m_attack; }
    // Without a note-off the note lasts one tick: with m_attack at 480 this gives 481, whatever
    // m_release holds.
    LONG GetReleaseTime() const override { return m_hasNoteOff ? m_release : m_attack + 1; }
    LONG GetMillisecondsSincePlayed() const override { return m_sincePlayed; }
    int GetVoice() const override { return m_voice; }
    // The chain of pieces is whatever the test links by hand. Both directions must be set, as
    // neither is derived from the other.
    CEngraveNoteLink* GetPreviousPiece() const override { return m_previous; }
    CEngraveNoteLink* GetNextPiece() const override { return m_next; }
    CLocation GetEndLocation() const override { return m_end; }
    LONG GetHeadShape() const override { return m_shape; }
    // Stores the shape on this piece alone and does not walk m_previous or m_next.
    void SetHeadShapeOfPieces(CUndoManager*, LONG shape) override { m_shape = shape; }
    bool HasCourtesyAccidental() const override { return m_courtesy; }
    void SetCourtesyAccidental(CUndoManager*, bool on) override { m_courtesy = on; }
    // Both outputs are written even when the result is false, so the return value has to be
    // checked before they are used.
    bool GetSpelling(LONG& value, bool& isExplicit) const override {
        value = m_spelling, isExplicit = m_explicit;
        return m_hasSpelling;
    }
    // m_explicit is left as it was; a test that needs it writes the field.
    void SetSpelling(CUndoManager*, LONG value) override { m_spelling = value, m_hasSpelling = true; }
    void ClearSpelling(CUndoManager*, bool) override { m_hasSpelling = false; }
    // A first finger of 0 means no fingering, even if m_substitute is set.
    bool GetFingerPosition(LONG& first, LONG& second) const override {
        first = m_finger, second = m_substitute;
        return m_finger != 0;
    }
    void SetFingerPosition(CUndoManager*, LONG first, LONG second) override { m_finger = first, m_substitute = second; }
    void SetPitch(CUndoManager*, int pitch) override { m_pitch = pitch; }
    // A value from 128 to 255 has bit 7 set and is stored as 127: 130 becomes 127, while 100 stays
    // 100.
    void SetVelocity(CUndoManager*, int value) override { m_velocity = value & 0x80 ? 127 : value; }
    void SetReleaseVelocity(CUndoManager*, int value) override { m_releaseVelocity = value; }
    void SetAttackTime(CUndoManager*, LONG tick) override { m_attack = tick; }
    void SetReleaseTime(CUndoManager*, LONG tick) override { m_release = tick; }
    void SetVoiceInZone(CUndoManager*, int voice) override { m_voice = voice; }
    // The length and mode are recorded without touching m_end or m_release.
    void SetWrittenLength(CUndoManager*, LONG length, LONG mode) override {
        m_writtenLength = length, m_lengthMode = mode;
    }
    // Logs the cut and leaves the note whole, so attack, release and end location are unchanged
    // afterwards.
    void CutAt(CUndoManager*, const CLocation& at, LONG onTick, LONG offTick) override {
        m_cuts.push_back({at, onTick, offTick});
    }
    // The following piece is noted in call order but not merged, and m_next stays as it was.
    void JoinTiedPiece(CUndoManager*, CEngraveNoteLink* following) override { m_joined.push_back(following); }
    void ClearUserTieFlag(CUndoManager*) override { ++m_tieFlagsCleared; }

    // Member order matters, because CutAt fills the struct by position.
    struct Cut {
        CLocation at;
        LONG on;
        LONG off;
    };
    int m_pitch = 60;
    int m_velocity = 64;
    int m_releaseVelocity = 64;
    LONG m_attack = 0;
    LONG m_release = 480;
    LONG m_sincePlayed = -1;
    bool m_hasEvent = true;
    bool m_hasNoteOff = true;
    int m_voice = 0;
    CEngraveNoteLink* m_previous = nullptr;
    CEngraveNoteLink* m_next = nullptr;
    CLocation m_end;
    LONG m_shape = kNoHeadShape;
    bool m_courtesy = false;
    LONG m_spelling = 0;
    bool m_explicit = false;
    bool m_hasSpelling = false;
    LONG m_finger = 0;
    LONG m_substitute = 0;
    LONG m_writtenLength = 0;
    LONG m_lengthMode = 0;
    std::vector<Cut> m_cuts;
    std::vector<CEngraveNoteLink*> m_joined;
    int m_tieFlagsCleared = 0;
};

// Holds two kinds of mark, where kNoMark stands for an empty place. A setter call raises m_changes
// even if it stores the same value again, so a count of 0 shows that no setter ran.
class FakeArticulation : public FakeLink<CEngraveArticulationLink> {
public:
    LONG GetFirstKind() const override { return m_first; }
    LONG GetSecondKind() const override { return m_second; }
    bool GetFlip() const override { return m_flip; }
    LONG GetOffsetX() const override { return m_x; }
    LONG GetOffsetY() const override { return m_y; }
    void SetFirstKind(CUndoManager*, LONG kind) override { m_first = kind, ++m_changes; }
    void SetSecondKind(CUndoManager*, LONG kind) override { m_second = kind, ++m_changes; }
    void SetFlip(CUndoManager*, bool flip) override { m_flip = flip, ++m_changes; }
    void SetOffset(CUndoManager*, LONG x, LONG y) override { m_x = x, m_y = y, ++m_changes; }

    LONG m_first = kNoMark;
    LONG m_second = kNoMark;
    bool m_flip = false;
    LONG m_x = 0, m_y = 0;
    // Fields written directly, as FindArticulation does with m_flip, are not counted.
    int m_changes = 0;
};

// One text cell whose verses are the lines of a single string, so SetText replaces them together
// and SetVerse changes one.
class FakeText : public FakeLink<CEngraveTextLink> {
public:
    explicit FakeText(ETextCellKind kind = ETextCellKind::Generic, std::string text = "")
        : m_kind(kind), m_text(std::move(text)) {}
    ETextCellKind GetTextKind() const override { return m_kind; }
    std::string GetText() const override { return m_text; }
    void SetText(CUndoManager*, const std::string& text) override { m_text = text; }
    LONG GetFontIndex() const override { return m_font; }
    void SetFontIndex(CUndoManager*, LONG index) override { m_font = index; }
    LONG GetHiddenFlag() const override { return m_hidden; }
    void SetHiddenFlag(CUndoManager*, LONG value) override { m_hidden = value; }
    void SetVerse(CUndoManager*, LONG verse, const std::string& text) override;

    ETextCellKind m_kind;
    std::string m_text;
    LONG m_font = 0;
    LONG m_hidden = 0;
};

// Reports a fixed text kind and keeps no hidden flag: a value passed to SetHiddenFlag is dropped
// and reads back as 0.
class FakeSoundChange : public FakeLink<CEngraveSoundChangeLink> {
public:
    ETextCellKind GetTextKind() const override { return ETextCellKind::SoundChange; }
    std::string GetText() const override { return m_text; }
    void SetText(CUndoManager*, const std::string& text) override { m_text = text; }
    LONG GetFontIndex() const override { return m_font; }
    void SetFontIndex(CUndoManager*, LONG index) override { m_font = index; }
    LONG GetHiddenFlag() const override { return 0; }
    void SetHiddenFlag(CUndoManager*, LONG) override {}
    // No event stands behind the change, so its settings live in the fields below alone.
    CMidiEvent* GetChangeEvent() const override { return nullptr; }
    LONG GetMode() const override { return m_mode; }
    void SetMode(CUndoManager*, LONG mode) override { m_mode = mode; }
    void GetBankProgram(LONG& bank, LONG& program) const override { bank = m_bank, program = m_program; }
    void SetBankProgram(CUndoManager*, LONG bank, LONG program) override { m_bank = bank, m_program = program; }
    LONG GetKeySwitchNote() const override { return m_keySwitch; }
    void SetKeySwitchNote(CUndoManager*, LONG note) override { m_keySwitch = note; }
    LONG GetChannel() const override { return m_channel; }
    void SetChannel(CUndoManager*, LONG channel) override { m_channel = channel; }

    std::string m_text;
    LONG m_font = 0;
    LONG m_mode = 0, m_bank = 0, m_program = 0, m_keySwitch = 60, m_channel = 0;
};

// Plain storage for one dynamic. A new one starts with type 6 and placement 4, so a test that
// depends on either should set it.
class FakeDynamic : public FakeLink<CEngraveDynamicLink> {
public:
    LONG GetType() const override { return m_type; }
    void SetType(CUndoManager*, LONG type) override { m_type = type; }
    LONG GetPlacement() const override { return m_placement; }
    void SetPlacement(CUndoManager*, LONG placement) override { m_placement = placement; }
    LONG GetOffsetX() const override { return m_x; }
    LONG GetOffsetY() const override { return m_y; }
    void SetOffset(CUndoManager*, LONG x, LONG y) override { m_x = x, m_y = y; }

    LONG m_type = 6;
    LONG m_placement = 4;
    LONG m_x = 0, m_y = 0;
};

// A new barline has style 0 until SetStyle or a direct write changes it.
class FakeBarline : public FakeLink<CEngraveBarlineLink> {
public:
    LONG GetStyle() const override { return m_style; }
    void SetStyle(CUndoManager*, LONG style) override { m_style = style; }
    LONG m_style = 0;
};

// Text and symbol share m_text: SetSymbol stores an escaped code there and raises m_symbol, while
// SetText leaves the flag alone. Font changes are not kept.
class FakeFreeText : public FakeLink<CEngraveFreeTextLink> {
public:
    CSlice GetAnchorSlice() const override { return m_anchor; }
    void SetAnchorSlice(CUndoManager*, const CSlice& slice) override { m_anchor = slice; }
    std::string GetText() const override { return m_text; }
    void SetText(CUndoManager*, const std::string& text) override { m_text = text; }
    bool IsSymbol() const override { return m_symbol; }
    void SetSymbol(CUndoManager*, LONG code) override;
    LONG GetFontIndex() const override { return 0; }
    void SetFontIndex(CUndoManager*, LONG) override {}
    LONG GetOffsetX() const override { return m_x; }
    LONG GetOffsetY() const override { return m_y; }
    void SetOffset(CUndoManager*, LONG x, LONG y) override { m_x = x, m_y = y; }
    LONG GetBoxMargin() const override { return m_box; }
    void SetBoxMargin(CUndoManager*, LONG margin) override { m_box = margin; }
    // Notes the track and the target measure; m_anchor and m_location do not follow.
    void MoveToMeasure(CUndoManager*, CTrack* track, LONG measure) override { m_track = track, m_movedTo = measure; }

    CSlice m_anchor{0, 1920};
    std::string m_text;
    bool m_symbol = false;
    LONG m_x = 0, m_y = 0, m_box = -1;
    // Stays -1 until MoveToMeasure is called.
    LONG m_movedTo = -1;
};

// A text placed from the sides of a page: m_fromTop and m_fromLeft choose the sides, and the
// offsets are kept next to them.
class FakePageText : public FakeLink<CEngravePageTextLink> {
public:
    std::string GetText() const override { return m_text; }
    void SetText(CUndoManager*, const std::string& text) override { m_text = text; }
    LONG GetFontIndex() const override { return m_font; }
    void SetFontIndex(CUndoManager*, LONG index) override { m_font = index; }
    bool IsFromTop() const override { return m_fromTop; }
    bool IsFromLeft() const override { return m_fromLeft; }
    LONG GetOffsetX() const override { return m_x; }
    LONG GetOffsetY() const override { return m_y; }
    // Sides and offsets are replaced together, since an offset has a meaning only with the side it
    // is measured from.
    void SetPosition(CUndoManager*, bool fromTop, bool fromLeft, LONG x, LONG y) override {
        m_fromTop = fromTop, m_fromLeft = fromLeft, m_x = x, m_y = y;
    }
    std::array<LONG, 3> GetPageOptions() const override { return m_options; }
    void SetPageOptions(CUndoManager*, const std::array<LONG, 3>& options) override { m_options = options; }
    LONG GetAlignment() const override { return m_alignment; }
    void SetAlignment(CUndoManager*, LONG alignment) override { m_alignment = alignment; }

    std::string m_text;
    LONG m_font = 0;
    bool m_fromTop = true, m_fromLeft = true;
    LONG m_x = 0, m_y = 0;
    std::array<LONG, 3> m_options{1, 1, 1};
    LONG m_alignment = 3;
};

// There is no setter for the side, so a test writes m_above directly.
class FakeFingering : public FakeLink<CEngraveFingeringLink> {
public:
    bool IsAbove() const override { return m_above; }
    bool m_above = true;
};

// The answers come from fields that the test sets; nothing is worked out from actual notes.
class FakeOrnament : public FakeLink<CEngraveOrnamentLink> {
public:
    bool IsGraceNoteGroup() const override { return m_grace; }
    bool HasSlash() const override { return m_slash; }
    void SetSlash(CUndoManager*, bool on) override { m_slash = on; }
    LONG GetStemDirection() const override { return m_stem; }
    void SetStemDirection(CUndoManager*, LONG direction) override { m_stem = direction; }
    LONG GetGraceChordCount() const override { return m_chords; }
    // The pitch is ignored, so one answer holds for all of them.
    bool AcceptsPitch(int) const override { return m_accepts; }
    bool AllowsTimingChanges() const override { return m_allowsTiming; }
    std::string GetOrnamentTypeName() const override { return "Trill"; }
    // Returns the outcome the test chose and performs no split.
    bool SplitAtTie(CUndoManager*, const CLocation&) override { return m_splits; }

    bool m_grace = false, m_slash = false, m_accepts = false, m_allowsTiming = true, m_splits = false;
    LONG m_stem = 0, m_chords = 1;
};

// Services keeping the fakes by position; what a test has not put there is
// null.
class FakeServices : public CEngraveServices {
public:
    using Key = std::tuple<CTrack*, LONG, LONG, LONG, int>;
    // Slices are brought to a common denominator so that equal positions written differently share
    // a key: 480/1920 and 1/4 both give a quarter of kSliceDenominator, provided that is a
    // multiple of 1920. The division is integral, so a slice's denominator has to divide
    // kSliceDenominator for this to be exact; a denominator of 0 counts as 1. The offset is a
    // separate part of the key, so positions that differ in it alone stay distinct. Tracks compare
    // by address.
    static Key KeyOf(CTrack* track, const CLocation& at, int voice) {
        return Key(track, at.m_measure,
                   at.m_slice.m_num * (kSliceDenominator / (at.m_slice.m_den ? at.m_slice.m_den : 1)),
                   at.m_slice.m_offset, voice);
    }

    // With create false a missing object gives null; with create true an existing one is returned
    // unchanged rather than made anew.
    CEngraveArticulationLink* FindArticulation(CTrack* track, const CLocation& at, int voice, CUndoManager*,
                                               bool create) override;
    CEngraveTextLink* FindTextCell(CTrack* track, const CLocation& at, ETextCellKind kind, CUndoManager*,
                                   bool create) override;
    CEngraveDynamicLink* FindDynamic(CTrack* track, const CLocation& at, CUndoManager*, bool create) override;
    CEngraveTextLink* FindRehearsalMark(CTrack* track, const CLocation& at, CUndoManager*, bool create) override;
    // Style marks are not modelled, so a caller gets null even with create true.
    CEngraveStyleMarkLink* FindStyleMark(CTrack*, const CLocation&, CUndoManager*, bool) override { return nullptr; }
    CEngraveSoundChangeLink* FindSoundChange(CTrack* track, const CLocation& at, CUndoManager*, bool create) override;
    CEngraveOrnamentLink* FindOrnament(CTrack* track, const CLocation& at) override;
    void CopyArticulation(CUndoManager*, CEngraveArticulationLink* from, CTrack* track, const CLocation& to,
                          int voice) override;
    // Copying a dynamic leaves no record, so a test cannot see it in m_dynamics.
    void CopyDynamic(CUndoManager*, CEngraveDynamicLink*, CTrack*, const CLocation&) override {}
    LONG GetRestHidden(CTrack* track, const CLocation& at, int voice) override;
    void SetRestHidden(CUndoManager*, CTrack* track, const CLocation& at, int voice, bool hidden) override;
    LONG GetCollapsedLength(CTrack* track, const CLocation& at, int voice) override;
    void SetCollapsedLength(CUndoManager*, CTrack* track, const CLocation& at, int voice, LONG length) override;
    void SetTieArc(CUndoManager*, CTrack* track, const CLocation& at, int pitch, ETieArc arc) override;
    CEngraveNoteLink* AddNote(CUndoManager*, CTrack* track, const CNewNoteValues& values) override;
    void AddRest(CUndoManager*, CTrack* track, const CLocation& start, const CLocation& end, LONG tupletNumber,
                 int voice) override;
    LONG GetTupletNumberAt(CTrack*, const CLocation&, int) override { return 0; }
    // Nine tenths of the written length, rounded toward zero: 480 gives 432 and 5 gives 4.
    // Multiplying before dividing keeps the precision for short lengths.
    LONG GetPerformedLength(CTrack*, LONG writtenLength) override { return writtenLength * 9 / 10; }
    CEngraveBarlineLink* FindEndBarline(CSong*, LONG measure, CUndoManager*, bool create) override;
    // No free text is made, so a caller has to be ready for null.
    CEngraveFreeTextLink* AddFreeText(CUndoManager*, CTrack*, const CLocation&, bool) override { return nullptr; }
    CEngravePageTextLink* AddPageText(CUndoManager*, CSong*, bool fromTop, bool fromLeft, LONG x, LONG y) override;
    std::vector<CEngravePageTextLink*> GetPageTexts(CSong*) override;

    // The maps own their objects. A lookup without creation can leave a null pointer behind, so a
    // test that walks this map must check each one.
    std::map<Key, std::unique_ptr<FakeArticulation>> m_articulations;
    // The int is the text kind. Rehearsal marks are stored here too, under their own kind.
    std::map<std::tuple<Key, int>, std::unique_ptr<FakeText>> m_texts;
    std::map<Key, std::unique_ptr<FakeDynamic>> m_dynamics;
    std::map<Key, std::unique_ptr<FakeSoundChange>> m_soundChanges;
    // The test fills this map itself, since FindOrnament cannot create.
    std::map<Key, std::unique_ptr<FakeOrnament>> m_ornaments;
    std::map<Key, LONG> m_hidden;
    std::map<Key, LONG> m_collapsed;
    // The int is the pitch. The voice in the key is 0, so equal pitches of two voices at one
    // position share an entry.
    std::map<std::tuple<Key, int>, ETieArc> m_tieArcs;
    std::map<LONG, std::unique_ptr<FakeBarline>> m_barlines;
    // Entry i belongs with entry i of m_addedValues. Notes are held by pointer, so growth of the
    // vector does not move them.
    std::vector<std::unique_ptr<FakeNote>> m_addedNotes;
    std::vector<CNewNoteValues> m_addedValues;
    std::vector<std::unique_ptr<FakePageText>> m_pageTexts;
    // AddRest fills this by position, so the member order must match the call there. The track is
    // not kept.
    struct Rest {
        CLocation start, end;
        LONG tuplet;
        int voice;
    };
    std::vector<Rest> m_rests;
    std::string m_restError;  // when set, AddRest raises engine error 26001 with it
    // When set, AddNote returns null and records nothing.
    bool m_failAddNote = false;
};

}  // namespace symboltest
