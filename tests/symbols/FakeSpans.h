/*
 * Provides fakes for marks that run from one location to another, such as slurs, hairpins and
 * pedals. FakeSpan stores both ends and their offsets exactly as given, even when the end lies
 * before the start. Reverse then puts crossed ends in order, so it has to come after both ends are
 * set. A derived class adds its own values and can override OnReversed to adjust them after the
 * swap.
 */
#pragma once
// Engraved stand-ins of the spanning marks: anchors kept as they are set
// (the end as a location), with the reversal that swaps crossed ends, and the
// services' lists by start measure.
#include <memory>
#include <vector>

#include "FakeEngraves.h"
#include "scrivel/symbols/EngraveCrescendoLink.h"
#include "scrivel/symbols/EngraveOctaveLink.h"
#include "scrivel/symbols/EngravePedalLink.h"
#include "scrivel/symbols/EngraveShapeLink.h"
#include "scrivel/symbols/EngraveSlurLink.h"

namespace symboltest {

template <typename Base>
class FakeSpan : public Base {
public:
    COndrel* GetDrawnTwin() const override { return m_twin; }
    void SetDrawnTwin(COndrel* twin) override { m_twin = twin; }
    void DeleteFromSong(CUndoManager*, bool) override { m_deleted = true; }
    CTrack* GetLinkTrack() const override { return m_track; }

    CTrack* GetStartTrack() const override { return m_track; }
    CLocation GetStartLocation() const override { return m_start; }
    // Until Reverse is called, an end set before the start is reported as the start: with the
    // start in measure 3 and the end in measure 1 this gives measure 3. m_end keeps the real
    // value, which Reverse needs.
    CLocation GetEndLocation() const override { return m_end < m_start ? m_start : m_end; }
    // A null end track means that the mark ends on the track where it starts.
    CTrack* GetEndTrack() const override { return m_endTrack ? m_endTrack : m_track; }
    LONG GetStartXOffset() const override { return m_sx; }
    LONG GetEndXOffset() const override { return m_ex; }
    LONG GetStartYOffset() const override { return m_sy; }
    LONG GetEndYOffset() const override { return m_ey; }
    void SetStart(CUndoManager*, CTrack* track, const CLocation& at) override { m_track = track, m_start = at; }
    void SetEndLocation(CUndoManager*, const CLocation& at) override { m_end = at; }
    void SetEndTrack(CUndoManager*, CTrack* track) override { m_endTrack = track; }
    void SetStartXOffset(CUndoManager*, LONG v) override { m_sx = v; }
    void SetEndXOffset(CUndoManager*, LONG v) override { m_ex = v; }
    void SetStartYOffset(CUndoManager*, LONG v) override { m_sy = v; }
    void SetEndYOffset(CUndoManager*, LONG v) override { m_ey = v; }
    bool Reverse(CUndoManager*) override {
        // Equal ends are not crossed, so a mark of no length gives false and stays as it is.
        if (!(m_end < m_start)) return false;
        // The offsets travel with their ends, while the tracks stay as set.
        std::swap(m_start, m_end), std::swap(m_sx, m_ex), std::swap(m_sy, m_ey);
        OnReversed();
        return true;
    }
    // Runs after the swap, so an override already sees the ends in their new order.
    virtual void OnReversed() {}

    COndrel* m_twin = nullptr;
    bool m_deleted = false;
    CTrack* m_track = nullptr;
    CTrack* m_endTrack = nullptr;
    CLocation m_start, m_end;
    LONG m_sx = 0, m_ex = 0, m_sy = 0, m_ey = 0;
};

class FakeSlur : public FakeSpan<CEngraveSlurLink> {
public:
    ESpanKind GetSpanKind() const override { return ESpanKind::Slur; }
    // Any index other than 0 selects the second point, so no index runs past the array.
    CPoint GetControlPoint(int index) const override { return m_cp[index ? 1 : 0]; }
    void SetControlPoint(CUndoManager*, int index, CPoint p) override { m_cp[index ? 1 : 0] = p; }
    void GetGapsAndArches(LONG& sg, LONG& eg, LONG& sa, LONG& ea) const override {
        sg = m_gaps[0], eg = m_gaps[1], sa = m_gaps[2], ea = m_gaps[3];
    }
    void SetGapsAndArches(CUndoManager*, LONG sg, LONG eg, LONG sa, LONG ea) override { m_gaps = {sg, eg, sa, ea}; }
    CPoint m_cp[2];
    // Holds sg, eg, sa and ea in that order; the getter and setter above both depend on it.
    std::array<LONG, 4> m_gaps{};
};

class FakeHairpin : public FakeSpan<CEngraveCrescendoLink> {
public:
    ESpanKind GetSpanKind() const override { return ESpanKind::Crescendo; }
    bool IsDiminuendo() const override { return m_dim; }
    void SetDiminuendo(CUndoManager*, bool on) override { m_dim = on; }
    LONG GetOpening() const override { return m_opening; }
    void SetOpening(CUndoManager*, LONG v) override { m_opening = v; }
    // Seen from its other end a hairpin opens the other way, so a crescendo becomes a diminuendo
    // and the reverse.
    void OnReversed() override { m_dim = !m_dim; }
    bool m_dim = false;
    LONG m_opening = 128;
};

class FakeOctave : public FakeSpan<CEngraveOctaveLink> {
public:
    ESpanKind GetSpanKind() const override { return ESpanKind::Octave; }
    LONG GetOctaveKind() const override { return m_kind; }
    void SetOctaveKind(CUndoManager*, LONG kind) override { m_kind = kind; }
    LONG m_kind = 0;
};

// The style has no setter, so a test writes m_style directly.
class FakePedal : public FakeSpan<CEngravePedalLink> {
public:
    ESpanKind GetSpanKind() const override { return ESpanKind::Pedal; }
    LONG GetPedalStyle() const override { return m_style; }
    LONG m_style = 0;
};

class FakeShape : public FakeSpan<CEngraveShapeLink> {
public:
    ESpanKind GetSpanKind() const override { return ESpanKind::Shape; }
    LONG GetShapeStyle() const override { return m_style; }
    void SetShapeStyle(CUndoManager*, LONG v) override { m_style = v; }
    LONG GetShapeAnchor() const override { return m_anchor; }
    void SetShapeAnchor(CUndoManager*, LONG v) override { m_anchor = v; }
    LONG m_style = 0;
    LONG m_anchor = 0;
};

}  // namespace symboltest
