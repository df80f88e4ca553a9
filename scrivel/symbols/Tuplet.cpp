/*
 * Keeps the chords of a tuplet in time order and works out where its number and bracket go. The
 * chords form a linked list through their own next pointers, while the tuplet holds the first and
 * last. Once AddChord has filled the list, UpdatePlacement sets side, bracket and hook length, on
 * which geometry, drawing and export depend. ComputeGeometry then stores the line in mutable
 * fields that GetBounds and DrawSelf read straight after calling it. Heights grow downwards from
 * the top of the staff.
 */
#include "scrivel/symbols/Tuplet.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <tinyxml2.h>

#include "scrivel/foundation/OndrelException.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/score/ScoreServices.h"
#include "scrivel/symbols/BeamNode.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/MusicXmlWriting.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/SymbolDC.h"

namespace KE {

IMPLEMENT_DYNAMIC(CTuplet, COndrel)

namespace {

// With a bracket, an extent that ends inside the staff less than this far from its edge is moved
// out to the edge.
constexpr LONG kSnap = 160;
// Slopes are held as hundredths: above 15/100 they are capped, below 6/100 they become level.
constexpr LONG kSteepNum = 15;
constexpr LONG kFlatNum = 6;
constexpr LONG kSlopeDen = 100;
constexpr LONG kFlatRise = 20;

// Each digit becomes the character 58 places above its value, so 3 gives code 61 and 12 gives 59
// and 60. A minus sign is dropped.
std::string TupletDigits(LONG number) {
    std::string digits;
    for (char c : std::to_string(number < 0 ? -number : number)) digits += char(58 + (c - '0'));
    return digits;
}

// A slope as a fraction; products are taken before the division.
struct CSlope {
    LONG num = 0;
    LONG den = 1;
    // The product is taken in 64 bits so it cannot overflow a 32-bit LONG: 15/100 over 200 gives
    // 30. A zero denominator counts as level.
    LONG At(LONG dx) const { return den > 0 ? LONG(std::int64_t(num) * dx / den) : 0; }
};

// The slope of a rise dy over dx, kept between flat and steep. `start`, the
// line's height at the first chord, comes in as `first`: a steep rise moves
// it toward `last`, a flat one takes the larger of the two, others keep it.
CSlope LimitedSlope(LONG dy, LONG dx, LONG first, LONG last, LONG& start) {
    if (std::abs(dy) * kSlopeDen > dx * kSteepNum) {
        if (dy < 1) return {-kSteepNum, kSlopeDen};
        // With first 100 and last 140 the start becomes 140 - 6 = 134. A steep fall returns
        // earlier and leaves the start alone.
        start = last - kSteepNum * (last - first) / kSlopeDen;
        return {kSteepNum, kSlopeDen};
    }
    if (std::abs(dy) * kSlopeDen < dx * kFlatNum) {
        start = std::max(first, last);
        return {0, 1};
    }
    return {dy, dx};
}

// Two chords without beams do not count as sharing one, because the beam itself must exist.
bool SameBeam(const CChord* a, const CChord* b) {
    const CBeamNode* na = a->GetBeamNode();
    const CBeamNode* nb = b->GetBeamNode();
    return na && nb && na->GetBeam() && na->GetBeam() == nb->GetBeam();
}

}  // namespace

// The measure's list takes the tuplet at once; DeleteHierarchy is the way back out of it.
CTuplet::CTuplet(CMeasure* measure, const CSlice& start, LONG actualCount)
    : m_measure(measure), m_start(start), m_count(actualCount) {
    if (m_measure) m_measure->AddTuplet(this);
}

// Inserts by slice, so chords may come in any order. Adding slice 1 to a list of 0 and 2 relinks
// it as 0, 1, 2. Two chords at the same slice are an internal error.
void CTuplet::AddChord(CChord* chord) {
    const CSlice s = chord->GetSlice();
    if (!m_first) {
        if (m_last) KE_INTERNAL_ERROR();
        m_first = m_last = chord;
        chord->SetTuplet(this, nullptr);
        return;
    }
    // A chord later than the last is appended without walking the list.
    if (m_last->GetSlice() < s) {
        m_last->SetTuplet(this, chord);
        chord->SetTuplet(this, nullptr);
        m_last = chord;
        return;
    }
    CChord* before = nullptr;
    for (CChord* c = m_first; c; c = c->GetNextInTuplet()) {
        const CSlice at = c->GetSlice();
        if (at == s) KE_INTERNAL_ERROR();
        if (at > s) {
            // A chord found after the last one would mean that the links and m_last disagree.
            if (before == m_last) KE_INTERNAL_ERROR();
            chord->SetTuplet(this, c);
            if (before)
                before->SetTuplet(this, chord);
            else
                m_first = chord;
            return;
        }
        before = c;
    }
    // The last chord is not earlier than the new one here, so the walk has to end inside the loop
    // unless the list is broken.
    KE_INTERNAL_ERROR();
}

// Must run again when beams, stems or voices change, since the results are stored. It starts from
// no bracket, so an old one does not linger.
void CTuplet::UpdatePlacement(COndrelDC* dc) {
    m_hookLength = GetScrivelDC(dc).Metrics().staffSpaceLogical;
    LONG count = 0;
    m_bracket = false;
    for (CChord* c = m_first; c; c = c->GetNextInTuplet()) {
        // A single chord without a beam is enough to need the bracket, as no beam then joins the
        // whole group.
        if (!c->GetBeamNode()) m_bracket = true;
        count += c->m_stemDirection == kStemDown ? 1 : -1;
    }
    // Beams on the outer side of the first or last chord run on past the group, so the beam alone
    // would not show where the tuplet begins or ends.
    if (m_first && m_first->GetBeamNode() && m_first->GetBeamNode()->GetLeftCount() > 0) m_bracket = true;
    if (m_last && m_last->GetBeamNode() && m_last->GetBeamNode()->GetRightCount() > 0) m_bracket = true;
    const int voice = m_first ? m_first->m_voice : kVoiceSingle;
    // The first chord's voice decides for an upper or lower voice. Otherwise the stems vote: two
    // down and one up give 1, so the number goes below, and a tie gives 0 and goes above.
    if (voice == kVoiceUpper || voice == kVoiceLower)
        m_above = voice == kVoiceUpper;
    else
        m_above = count <= 0;
}

void CTuplet::UpdateTupletPlacements(CMeasure& measure, COndrelDC* dc) {
    for (COndrel* o : measure.GetTuplets())
        if (auto* t = dynamic_cast<CTuplet*>(o)) t->UpdatePlacement(dc);
}

// An up stem stands at the right of its head, a down stem at the left, so the start depends on
// both stem and side. With the stem at 300 and a head width of 40, an up stem gives 280 above or
// 260 below; a down stem gives 300 above, or 280 below or when a head is flipped.
LONG CTuplet::GetStartX(COndrelDC* dc) const {
    if (!m_first) KE_INTERNAL_ERROR();
    const LONG r = m_first->GetStemX(dc);
    const LONG w = GetScrivelDC(dc).Metrics().noteheadWidthLogical;
    bool anyFlipped = false;
    for (CNoteHead* h : m_first->GetNoteHeads()) anyFlipped = anyFlipped || h->m_flipped;
    if (m_first->m_stemDirection == kStemUp) return m_above ? r - w / 2 : r - w;
    return m_above ? (anyFlipped ? r - w / 2 : r) : r - w / 2;
}

LONG CTuplet::GetEndX(COndrelDC* dc) const {
    if (!m_first || !m_last) KE_INTERNAL_ERROR();
    const LONG r = m_last->GetStemX(dc);
    const LONG w = GetScrivelDC(dc).Metrics().noteheadWidthLogical;
    bool allFlipped = !m_first->GetNoteHeads().empty();
    for (CNoteHead* h : m_first->GetNoteHeads()) allFlipped = allFlipped && h->m_flipped;
    if (m_first->m_stemDirection == kStemUp) return m_above ? r + w / 2 : (allFlipped ? r : r + w / 2);
    return m_above ? r + w : r + w / 2;
}

// Picks a slope from the end chords, then lifts the whole line until it clears each chord in the
// group, keeping the slope.
void CTuplet::ComputeYAbove(COndrelDC* dc, LONG x1, LONG x2, LONG& y1, LONG& y2) const {
    const LONG h = GetScrivelDC(dc).MeasureGlyphRun(TupletDigits(m_count)).cy;
    auto extent = [&](const CChord* c, LONG& top, LONG& space) {
        LONG bottom = 0, below = 0;
        c->GetVerticalExtent(dc, false, true, true, top, bottom, space, below);
        if (m_bracket && top > 0 && top < kSnap) top = 0;
    };
    LONG tF = 0, tL = 0, aF = 0, aL = 0;
    extent(m_first, tF, aF);
    extent(m_last, tL, aL);
    // The end with less space above it is raised by the difference, so both ends keep the larger
    // space: a top of 50 with space 10 against 30 becomes 30.
    if (aF < aL) {
        tF -= aL - aF;
        aF = aL;
    } else if (aL < aF) {
        tL -= aF - aL;
        aL = aF;
    }
    const LONG w = x2 - x1;
    LONG dx = w, dy = 0;
    // Under a shared beam the line follows the stem ends, measured between the chord origins, so
    // that it runs parallel to the beam.
    if (SameBeam(m_first, m_last)) {
        dy = m_last->GetBeamNode()->GetStemEnd() - m_first->GetBeamNode()->GetStemEnd();
        dx = m_last->GetAbsoluteOrigin().x - m_first->GetAbsoluteOrigin().x;
    } else {
        dy = tL - tF;
        if (m_first->GetFirstNoteHead() && m_last->GetFirstNoteHead()) {
            dy = 32 * (m_last->GetFirstNoteHead()->m_step - m_first->GetFirstNoteHead()->m_step);
            // The end that would break the slope is moved down towards the notes; the lift below
            // restores the clearance. With tops 0 and 100 and dy 64 the first becomes 36; with dy
            // 128 the last becomes 128.
            if (dy < tL - tF)
                tF = tL - dy;
            else
                tL = tF + dy;
        }
    }
    LONG l = tF;
    const CSlope s = LimitedSlope(dy, dx, tF, tL, l);
    LONG most = 0;
    for (CChord* c = m_first; c; c = c->GetNextInTuplet()) {
        LONG t = 0, space = 0;
        extent(c, t, space);
        // Positive when the line is too low at this chord. For h 40, l 0, a rise of 10 and a top
        // of -30 the excess is 10 + 50 = 60, so y1 is -80 and the line passes that chord at -70, a
        // full number height above its top.
        const LONG excess = l + s.At(c->GetStemX(dc) - x1) - (t - h / 2);
        most = std::max(most, excess);
    }
    y1 = l - h / 2 - most;
    y2 = s.den > 0 ? y1 + s.At(w) : (w == 0 ? y1 : y1 + w);
}

// The mirror of ComputeYAbove: bottoms instead of tops, and the line is pushed down. Here the
// heads' steps set the slope without moving either end's height.
void CTuplet::ComputeYBelow(COndrelDC* dc, LONG x1, LONG x2, LONG& y1, LONG& y2) const {
    CScrivelDC& scrivel = GetScrivelDC(dc);
    const LONG h = scrivel.MeasureGlyphRun(TupletDigits(m_count)).cy;
    const LONG staffHeight = scrivel.Metrics().staffHeightLogical;
    auto extent = [&](const CChord* c, LONG& bottom, LONG& space) {
        LONG top = 0, above = 0;
        c->GetVerticalExtent(dc, false, true, true, top, bottom, above, space);
        // For a staff height of 512, bottoms from 353 to 511 become 512.
        if (m_bracket && bottom > staffHeight - kSnap && bottom < staffHeight) bottom = staffHeight;
    };
    LONG bF = 0, bL = 0, sF = 0, sL = 0;
    extent(m_first, bF, sF);
    extent(m_last, bL, sL);
    if (sF < sL) {
        bF += sL - sF;
        sF = sL;
    } else if (sL < sF) {
        bL += sF - sL;
        sL = sF;
    }
    const LONG w = x2 - x1;
    LONG dx = w, dy = 0;
    if (SameBeam(m_first, m_last)) {
        dy = m_last->GetBeamNode()->GetStemEnd() - m_first->GetBeamNode()->GetStemEnd();
        dx = m_last->GetAbsoluteOrigin().x - m_first->GetAbsoluteOrigin().x;
    } else if (m_first->GetLastNoteHead() && m_last->GetLastNoteHead()) {
        dy = 32 * (m_last->GetLastNoteHead()->m_step - m_first->GetLastNoteHead()->m_step);
    } else {
        dy = bL - bF;
    }
    LONG m = bF;
    const CSlope s = LimitedSlope(dy, dx, bF, bL, m);
    LONG most = 0;
    if (s.den > 0) {
        for (CChord* c = m_first; c; c = c->GetNextInTuplet()) {
            LONG b = 0, space = 0;
            extent(c, b, space);
            // Starting at 0, the push never moves the line back up. For h 40, m 600, a rise of 10
            // and a bottom of 650 it is 670 - 610 = 60, giving a y1 of 680.
            most = std::max(most, (b + h / 2) - (m + s.At(c->GetStemX(dc) - x1)));
        }
    }
    y1 = m + h / 2 + most;
    y2 = s.den > 0 ? y1 + s.At(w) : y1 + kFlatRise;
}

// The x values come first because both height methods need them. Earlier results are overwritten,
// so GetLine returns whatever the last call left.
void CTuplet::ComputeGeometry(COndrelDC* dc) const {
    if (!m_first) KE_INTERNAL_ERROR();
    m_x1 = GetStartX(dc);
    m_x2 = GetEndX(dc);
    if (m_above)
        ComputeYAbove(dc, m_x1, m_x2, m_y1, m_y2);
    else
        ComputeYBelow(dc, m_x1, m_x2, m_y1, m_y2);
}

LONG CTuplet::GetLength() const {
    CScoreServices* services = CScoreServices::Get();
    CTrack* track = m_measure ? m_measure->GetTrack() : nullptr;
    if (!services || !track || !m_first) KE_INTERNAL_ERROR();
    CObject* zone = services->FindZoneAt(track, m_measure->GetMeasureIndex(), m_first->m_voice, m_start);
    // The engraving takes a chord of a voice without a zone of its own into the
    // single voice's zone, as the voice split leaves it.
    if (!zone && m_first->m_voice != kVoiceSingle) {
        zone = services->FindZoneAt(track, m_measure->GetMeasureIndex(), kVoiceSingle, m_start);
        // The single voice's zone is accepted only if it is itself a tuplet; the length of a plain
        // zone would say nothing about this group.
        if (zone && services->GetZoneTupletNumber(zone) <= 0) zone = nullptr;
    }
    if (!zone) KE_INTERNAL_ERROR();
    return services->GetZoneEnd(zone).ToTicks() - services->GetZoneStart(zone).ToTicks();
}

// ---- COndrel ----

COndrel* CTuplet::GetParent() const { return m_measure; }

void CTuplet::GetBounds(CRect& bounds, COndrelDC* dc, LONG, bool) const {
    bounds = CRect();
    // An empty tuplet has an empty rectangle; ComputeGeometry would raise an internal error for
    // it.
    if (!m_first) return;
    ComputeGeometry(dc);
    bounds = GetScrivelDC(dc).GetTupletBounds(m_x1, m_y1, m_x2, m_y2, m_count, !m_above, m_hookLength,
                                              m_bracket ? 1 : 0);
}

// The chords outlive the tuplet and are just unlinked. Without detach the measure's list still
// holds the pointer, so the caller has to drop it. The object is gone on return.
void CTuplet::DeleteHierarchy(bool detach, bool, LONG, LONG) {
    if (detach && m_measure) m_measure->RemoveTuplet(this);
    for (CChord* c = m_first; c;) {
        // Read before SetTuplet clears the link, or the walk would stop after one chord.
        CChord* next = c->GetNextInTuplet();
        c->SetTuplet(nullptr, nullptr);
        c = next;
    }
    delete this;
}

void CTuplet::DrawSelf(COndrelDC* odc) {
    if (!m_first) return;
    CScrivelDC& dc = GetScrivelDC(odc);
    CDrawModeGuard mode(dc, EDrawMode::MusicText);
    ComputeGeometry(odc);
    const DWORD state = m_state;
    // The hooks point towards the notes.
    dc.DrawTuplet(m_x1, m_y1, m_x2, m_y2, m_count, !m_above, m_hookLength, m_bracket ? 1 : 0, &state, m_secondStyle);
}

void CTuplet::ExportMusicXml(CMusicXmlExportContext& context) {
    using tinyxml2::XMLElement;
    if (context.GetPass() != 3 || !m_first || !m_last) return;
    auto nodeOf = [&](CChord* c) -> XMLElement* {
        // A rest is looked up by the chord itself, other chords by their first head. An end
        // without an element is skipped, and the other end is still written.
        COndrel* object = c->IsRest() ? static_cast<COndrel*>(c) : static_cast<COndrel*>(c->GetFirstNoteHead());
        return object ? context.FindNodeOf(object) : nullptr;
    };
    if (XMLElement* start = nodeOf(m_first)) {
        XMLElement* tuplet = AddNoteAttachmentChild(start, "tuplet", true);
        tuplet->SetAttribute("type", "start");
        tuplet->SetAttribute("number", "1");
        tuplet->SetAttribute("bracket", m_bracket ? "yes" : "no");
        tuplet->SetAttribute("line-shape", "straight");
        // Shows the actual count alone, such as 3 and not 3:2.
        tuplet->SetAttribute("show-number", "actual");
        tuplet->SetAttribute("placement", m_above ? "above" : "below");
    }
    if (XMLElement* stop = nodeOf(m_last)) {
        XMLElement* tuplet = AddNoteAttachmentChild(stop, "tuplet", true);
        tuplet->SetAttribute("type", "stop");
        tuplet->SetAttribute("number", "1");
    }
}

}  // namespace KE
