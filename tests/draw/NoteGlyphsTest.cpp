// Note-level primitives drawn on an offscreen image: where the ink lands
// against the boxes the primitives report, and the cases the drawing rules
// single out.
#include <gtest/gtest.h>

#include <functional>

#include "DrawTestSupport.h"
#include "scrivel/draw/PitchColors.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using drawtest::Canvas;
using drawtest::InkRect;

namespace {

constexpr int kOrigin = 150;

class NoteGlyphs : public drawtest::DrawTest {
protected:
    // Draws on a fresh 400 x 400 image at zoom 256 (staff space 21 pixels)
    // with the origin at (150, 150) and the context in draw mode 1.
    QImage Draw(const std::function<void(CScrivelDC&)>& draw, LONG zoom = 256) {
        Canvas canvas(400, 400);
        {
            CScrivelDC::COptions o;
            o.zoom = zoom;
            CScrivelDC dc(canvas.painter.get(), o);
            dc.SetViewportOrigin(CPoint(kOrigin, kOrigin));
            dc.SetDrawMode(EDrawMode::MusicText);
            draw(dc);
        }
        return canvas.Done();
    }
    // A logical box as image pixels.
    static QRect Device(const CScrivelDC& dc, const CRect& r) {
        return QRect(QPoint(kOrigin + dc.LogToDevX(r.left), kOrigin + dc.LogToDevY(r.top)),
                     QPoint(kOrigin + dc.LogToDevX(r.right) - 1, kOrigin + dc.LogToDevY(r.bottom) - 1));
    }
    // The ink lies inside the reported box (a pixel of rounding either way)
    // and fills most of it.
    static void ExpectInkMatches(const QImage& image, const QRect& box, const char* what) {
        const QRect ink = InkRect(image);
        ASSERT_FALSE(ink.isNull()) << what << ": nothing drawn";
        EXPECT_TRUE(box.adjusted(-2, -2, 2, 2).contains(ink))
            << what << ": ink " << ink.left() << "," << ink.top() << " " << ink.width() << "x" << ink.height()
            << " outside box " << box.left() << "," << box.top() << " " << box.width() << "x" << box.height();
        EXPECT_GE(ink.width(), box.width() * 7 / 10) << what;
        EXPECT_GE(ink.height(), box.height() * 7 / 10) << what;
    }
    CScrivelDC& Measuring() {
        static CScrivelDC dc(96, 96, [] {
            CScrivelDC::COptions o;
            o.zoom = 256;
            return o;
        }());
        return dc;
    }
};

TEST_F(NoteGlyphs, EveryGlyphSitsInsideItsCellBox) {
    CScrivelDC& m = Measuring();
    for (int code = 0; code < 256; ++code) {
        if (m.Metrics().normal->face->GlyphIndex(BYTE(code)) == 0) continue;
        const QImage image = Draw([&](CScrivelDC& dc) { dc.DrawGlyph(0, 0, BYTE(code), nullptr); });
        if (InkRect(image).isNull()) continue;  // a space
        ExpectInkMatches(image, Device(m, m.GetGlyphCellRect(0, 0, BYTE(code))), std::to_string(code).c_str());
    }
}

TEST_F(NoteGlyphs, HeadsStandOnTheirStepsAndAccidentalsBesideThem) {
    CScrivelDC& m = Measuring();
    const LONG centre = 10;
    for (LONG step : {-3, 0, 3, 8, 11}) {
        const QImage head = Draw([&](CScrivelDC& dc) {
            dc.DrawNoteheadGlyph(71, false, step, centre, EStemSide::Left, false, 0, nullptr, -1);
        });
        ExpectInkMatches(head, Device(m, m.GetNoteheadBounds(71, false, step, centre, EStemSide::Left, false)), "head");
        // The head's middle is the line or space of the step, 32 units a step.
        const QRect ink = InkRect(head);
        EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, kOrigin + m.LogToDevY(step * 32), 1.5) << step;
        EXPECT_NEAR((ink.left() + ink.right()) / 2.0, kOrigin + centre, 1.5) << step;
    }
    for (LONG code : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13}) {
        const QImage acc = Draw([&](CScrivelDC& dc) { dc.DrawAccidental(code, false, 4, false, -100, nullptr); });
        ExpectInkMatches(acc, Device(m, m.GetSymbolBounds(code, false, 4, false, -100)), "accidental");
    }
    // Code 16 is no accidental: nothing drawn, an empty box.
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawAccidental(16, false, 4, false, 0, nullptr); })).isNull());
    EXPECT_TRUE(m.GetSymbolBounds(16, false, 4, false, 0).IsRectNull());
}

TEST_F(NoteGlyphs, HeadCodesOutsideOneByteDrawNothing) {
    CScrivelDC& m = Measuring();
    for (LONG code : {-1, 256, 13107}) {
        EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) {
                        dc.DrawNoteheadGlyph(code, false, 3, 0, EStemSide::Left, false, 0, nullptr, -1);
                    })).isNull());
        EXPECT_TRUE(m.GetNoteheadBounds(code, false, 3, 0, EStemSide::Left, false).IsRectNull());
    }
}

TEST_F(NoteGlyphs, HiddenStatesSuppressDrawingAndStatesColourIt) {
    const DWORD hidden = kStateHidden, highlighted = kStateHighlighted, selected = kStateSelected;
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawGlyphAtStep(0, 3, 71, &hidden); })).isNull());
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawGlyphAtStep(0, 3, 71, &highlighted); })).isNull());
    const QImage blue = Draw([&](CScrivelDC& dc) { dc.DrawGlyphAtStep(0, 3, 71, &selected); });
    EXPECT_GT(drawtest::CountPixels(blue, qRgb(0, 0, 255)), 100);
}

TEST_F(NoteGlyphs, PitchColoursWhiteMeansAHollowBlackHead) {
    CPitchColors::Table colors;
    colors.fill(CPitchColors::kNoColor);
    colors[2] = RGB(0, 160, 0);
    CPitchColors::SetScreenColors(colors);
    const auto head = [&](LONG code, int pitchClass, bool byPitch) {
        return Draw([&](CScrivelDC& dc) {
            dc.SetColorByPitch(byPitch);
            dc.DrawNoteheadGlyph(code, false, 3, 20, EStemSide::Left, false, 0, nullptr, pitchClass);
        });
    };
    // A quarter of an uncoloured pitch shows the hollow head.
    EXPECT_EQ(head(71, 0, true), head(70, -1, false));
    // A coloured one in its colour, a filled head with a black outline when asked.
    const QImage green = head(71, 2, true);
    EXPECT_GT(drawtest::CountPixels(green, qRgb(0, 160, 0)), 100);
    CPitchColors::SetOutline(true);
    const QImage outlined = head(71, 2, true);
    EXPECT_GT(drawtest::CountPixels(outlined, qRgb(0, 160, 0)), 20);
    EXPECT_GT(drawtest::CountPixels(outlined, qRgb(0, 0, 0)), 20);
    CPitchColors::SetOutline(false);
    colors.fill(CPitchColors::kNoColor);
    CPitchColors::SetScreenColors(colors);
}

TEST_F(NoteGlyphs, LetterHeadsShowTheirLetter) {
    const QImage plain = Draw(
        [&](CScrivelDC& dc) { dc.DrawNoteheadGlyph(229, false, 3, 20, EStemSide::Left, false, 0, nullptr, -1); });
    const QImage lettered = Draw(
        [&](CScrivelDC& dc) { dc.DrawNoteheadGlyph(229, false, 3, 20, EStemSide::Left, false, 'C', nullptr, -1); });
    EXPECT_GT(drawtest::CountPixels(plain, qRgb(255, 255, 255)), drawtest::CountPixels(lettered, qRgb(255, 255, 255)));
    // On the filled head the letter is cut out in white.
    const QImage filled = Draw(
        [&](CScrivelDC& dc) { dc.DrawNoteheadGlyph(230, false, 3, 20, EStemSide::Left, false, 'C', nullptr, -1); });
    const QRect ink = InkRect(filled);
    EXPECT_GT(drawtest::CountPixels(filled, qRgb(255, 255, 255), ink), 10);
}

TEST_F(NoteGlyphs, StemsRunFromTheAttachmentPointAndFlagsHangFromTheirEnd) {
    CScrivelDC& m = Measuring();
    const LONG centre = 10;
    // Up: right attachment of a head at step 6, to 3 spaces above.
    const LONG up = 6 * 32 - 192;
    const QImage stem = Draw(
        [&](CScrivelDC& dc) { dc.DrawStem(EStemDirection::Up, false, false, 0, centre, 6, up, nullptr); });
    const QRect ink = InkRect(stem);
    EXPECT_EQ(ink.left(), kOrigin + m.StemAttachDeviceX(centre, EStemSide::Right, false, false));
    EXPECT_EQ(ink.width(), m.Metrics().stemThickness);
    EXPECT_EQ(ink.top(), kOrigin + m.LogToDevY(up));
    EXPECT_EQ(ink.bottom() + 1, kOrigin + m.StemAttachDeviceY(6, EStemSide::Right, false));
    ExpectInkMatches(stem, Device(m, m.GetStemBounds(EStemDirection::Up, false, centre, 6, up)), "stem");
    // The grace-note slash crosses the stem.
    const QImage slashed = Draw(
        [&](CScrivelDC& dc) { dc.DrawStem(EStemDirection::Up, false, true, 0, centre, 6, up, nullptr); });
    EXPECT_GT(InkRect(slashed).width(), ink.width() + m.Metrics().noteheadWidth);

    for (EStemDirection dir : {EStemDirection::Up, EStemDirection::Down})
        for (LONG count = 1; count <= 4; ++count) {
            const LONG end = dir == EStemDirection::Up ? -100 : 300;
            const QImage flags = Draw([&](CScrivelDC& dc) { dc.DrawFlags(count, dir, false, centre, end, nullptr); });
            ExpectInkMatches(flags, Device(m, m.GetFlagsBounds(count, dir, false, centre, end)), "flags");
            // The flags start at the stem's attachment x.
            const EStemSide side = dir == EStemDirection::Up ? EStemSide::Right : EStemSide::Left;
            EXPECT_NEAR(InkRect(flags).left(), kOrigin + m.StemAttachDeviceX(centre, side, false, false), 1);
        }
    EXPECT_TRUE(
        InkRect(Draw([&](CScrivelDC& dc) { dc.DrawFlags(0, EStemDirection::Up, false, 0, 0, nullptr); })).isNull());
}

TEST_F(NoteGlyphs, BeamsAreParallelogramsOfHalfASpace) {
    CScrivelDC& m = Measuring();
    const LONG hs = m.Metrics().halfSpace, ss = m.Metrics().staffSpace;
    const auto beam = [&](EStemDirection dir, LONG number, bool half, bool shorten) {
        return Draw([&](CScrivelDC& dc) {
            dc.SetDrawMode(EDrawMode::Text);
            dc.DrawBeamSegment(dir, false, number, half, shorten, 0, 0, 100, 0, 0, 100, nullptr);
        });
    };
    // Up stems: the first beam hangs from the line, one pixel up, from x0 + 1.
    QRect ink = InkRect(beam(EStemDirection::Up, 1, false, false));
    EXPECT_EQ(ink, QRect(kOrigin + 1, kOrigin - 1, 99, hs));
    // The second lies one staff space towards the heads, half a space when asked.
    EXPECT_EQ(InkRect(beam(EStemDirection::Up, 2, false, false)).top(), kOrigin - 1 + ss);
    EXPECT_EQ(InkRect(beam(EStemDirection::Up, 2, true, false)).top(), kOrigin - 1 + ss / 2);
    // Down stems: the beam stands on the line, one pixel down.
    ink = InkRect(beam(EStemDirection::Down, 1, false, false));
    EXPECT_EQ(ink, QRect(kOrigin, kOrigin + 1 - hs, 99, hs));
    EXPECT_EQ(InkRect(beam(EStemDirection::Down, 2, false, false)).top(), kOrigin + 1 - hs - ss);
    // A partial beam is shortened at both ends.
    ink = InkRect(beam(EStemDirection::Up, 1, false, true));
    EXPECT_EQ(ink.left(), kOrigin + 1 + std::min<LONG>(m.Metrics().noteheadWidth, 99 / 4));
    // The cue beam is 60 % as thick.
    const QImage cue = Draw([&](CScrivelDC& dc) {
        dc.SetDrawMode(EDrawMode::Text);
        dc.DrawBeamSegment(EStemDirection::Up, true, 1, false, false, 0, 0, 100, 0, 0, 100, nullptr);
    });
    EXPECT_EQ(InkRect(cue).height(), hs * 60 / 100);
    // Beams need the text mode; nothing is drawn for x0 >= x1.
    EXPECT_THROW(Draw([&](CScrivelDC& dc) {
                     dc.SetDrawMode(EDrawMode::Scaled);
                     dc.DrawBeamSegment(EStemDirection::Up, false, 1, false, false, 0, 0, 100, 0, 0, 100, nullptr);
                 }),
                 COndrelException);
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) {
                    dc.SetDrawMode(EDrawMode::Text);
                    dc.DrawBeamSegment(EStemDirection::Up, false, 1, false, false, 50, 0, 50, 0, 0, 100, nullptr);
                })).isNull());
}

TEST_F(NoteGlyphs, TremoloStrokesAreStackedBeams) {
    const auto strokes = [&](LONG count) {
        return InkRect(Draw([&](CScrivelDC& dc) { dc.DrawTremolo(count, EStemDirection::Up, false, 10, 0, nullptr); }));
    };
    EXPECT_TRUE(strokes(0).isNull());
    // Each further stroke is one staff space lower.
    EXPECT_EQ(strokes(3).height() - strokes(1).height(), 2 * Measuring().Metrics().staffSpace);
}

TEST_F(NoteGlyphs, LedgerLinesSpanTheTableExtents) {
    CScrivelDC& m = Measuring();
    const LONG centre = 10;
    for (EStemSide side : {EStemSide::Left, EStemSide::Right})
        for (bool wide : {false, true}) {
            const QImage line = Draw(
                [&](CScrivelDC& dc) { dc.DrawLedgerLines(-2, false, centre, side, wide, nullptr); });
            const QRect ink = InkRect(line);
            EXPECT_EQ(ink.height(), m.Metrics().staffLine);
            EXPECT_EQ(ink.top(), kOrigin + m.StaffStepToDeviceY(-3));  // the line of step -2
            ExpectInkMatches(line, Device(m, m.GetLedgerLineBounds(-2, false, centre, side, wide)), "ledger");
        }
}

TEST_F(NoteGlyphs, RestsTakeTheirGlyphsStepsAndDots) {
    CScrivelDC& m = Measuring();
    for (LONG code = -3; code <= 5; ++code) {
        const QImage rest = Draw([&](CScrivelDC& dc) { dc.DrawRest(code, 3, 0, nullptr); });
        const CRect box = m.GetRestBounds(code, 3, 0);
        EXPECT_TRUE(Device(m, box).adjusted(-2, -2, 2, 2).contains(InkRect(rest))) << code;
        EXPECT_LT(box.left, 0) << code;  // a left edge of 0 or more becomes -1
    }
    // A half rest outside the staff takes the glyph with its short ledger line.
    const QImage half = Draw([&](CScrivelDC& dc) { dc.DrawRest(kRestHalf, 9, 0, nullptr); });
    const QImage glyph = Draw([&](CScrivelDC& dc) { dc.DrawGlyphAtStep(dc.Metrics().noteheadWidth, 9, 121, nullptr); });
    EXPECT_EQ(half, glyph);
    // The whole rest hangs two steps higher.
    const QImage whole = Draw([&](CScrivelDC& dc) { dc.DrawRest(kRestWhole, 3, 0, nullptr); });
    EXPECT_EQ(whole, Draw([&](CScrivelDC& dc) { dc.DrawGlyphAtStep(dc.Metrics().noteheadWidth, 1, 88, nullptr); }));
    // Dots follow the rest; the box grows by them.
    const QImage dotted = Draw([&](CScrivelDC& dc) { dc.DrawRest(1, 3, 2, nullptr); });
    const QImage plain = Draw([&](CScrivelDC& dc) { dc.DrawRest(1, 3, 0, nullptr); });
    EXPECT_GT(InkRect(dotted).right(), InkRect(plain).right() + 10);
    EXPECT_GT(m.GetRestBounds(1, 3, 2).right, m.GetRestBounds(1, 3, 0).right);
    EXPECT_THROW(Draw([&](CScrivelDC& dc) { dc.DrawRest(0, 3, 5, nullptr); }), COndrelException);
    // Codes past the 128th rest are no rests.
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawRest(6, 3, 0, nullptr); })).isNull());
}

TEST_F(NoteGlyphs, AugmentationDots) {
    CScrivelDC& m = Measuring();
    EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawDots(0, 3, 0, 0, nullptr); })).isNull());
    for (LONG count = 1; count <= 4; ++count) {
        const QImage dots = Draw([&](CScrivelDC& dc) { dc.DrawDots(count, 3, 0, 0, nullptr); });
        ExpectInkMatches(dots, Device(m, m.GetAugmentationDotBounds(count, 3, 0, 0)), "dots");
        // The dots sit in the middle of the step.
        const QRect ink = InkRect(dots);
        EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, kOrigin + m.LogToDevY(3 * 32), 1.5);
    }
    EXPECT_THROW(Draw([&](CScrivelDC& dc) { dc.DrawDots(5, 3, 0, 0, nullptr); }), COndrelException);
    EXPECT_THROW(m.GetAugmentationDotBounds(5, 3, 0, 0), COndrelException);
}

TEST_F(NoteGlyphs, ArticulationsAreCentredAndStacked) {
    CScrivelDC& m = Measuring();
    for (LONG type = 0; type <= 10; ++type)
        for (bool above : {true, false}) {
            const QImage a = Draw(
                [&](CScrivelDC& dc) { dc.DrawArticulation(type, CScrivelDC::kNoArticulation, above, 0, 0, nullptr); });
            ExpectInkMatches(a, Device(m, m.GetArticulationBounds(type, CScrivelDC::kNoArticulation, above, 0, 0)),
                             "articulation");
            const QRect ink = InkRect(a);
            EXPECT_NEAR((ink.left() + ink.right()) / 2.0, kOrigin, 2.0) << type;
        }
    // Staccato over a tenuto above the note: the first glyph on top.
    const QImage stacked = Draw([&](CScrivelDC& dc) { dc.DrawArticulation(0, 2, true, 0, 0, nullptr); });
    const CRect box = m.GetArticulationBounds(0, 2, true, 0, 0);
    EXPECT_EQ(box.Height(), m.Metrics().boxes[163].Height() + m.Metrics().smallGap + m.Metrics().boxes[164].Height());
    ExpectInkMatches(stacked, Device(m, box), "stacked");
    EXPECT_THROW(m.GetArticulationBounds(11, CScrivelDC::kNoArticulation, true, 0, 0), COndrelException);
    EXPECT_EQ(CScrivelDC::ArticulationGlyph(9, true), 165);
    EXPECT_EQ(CScrivelDC::ArticulationGlyph(9, false), 166);
}

TEST_F(NoteGlyphs, OrnamentsWithSmallAccidentals) {
    CScrivelDC& m = Measuring();
    for (LONG type : {3, 8})
        EXPECT_TRUE(InkRect(Draw([&](CScrivelDC& dc) { dc.DrawOrnament(0, 0, type, 16, 16, nullptr); })).isNull());
    for (LONG type = 4; type <= 7; ++type) {
        const QImage o = Draw([&](CScrivelDC& dc) { dc.DrawOrnament(0, 0, type, 1, 4, nullptr); });
        ExpectInkMatches(o, Device(m, m.GetOrnamentBounds(0, 0, type, 1, 4)), "ornament");
    }
    // An accidental below lifts the ornament by its height at 60 %.
    const CRect plain = m.GetOrnamentBounds(0, 0, 4, 16, 16);
    const CRect lifted = m.GetOrnamentBounds(0, 0, 4, 16, 4);
    EXPECT_EQ(lifted.top, plain.top - m.CueMetrics().boxes[79].Height());
}

TEST_F(NoteGlyphs, TupletNumbersAndBrackets) {
    CScrivelDC& m = Measuring();
    const QImage number = Draw([&](CScrivelDC& dc) { dc.DrawTuplet(0, 0, 400, 0, 3, true, 48, 0, nullptr); });
    ExpectInkMatches(number, Device(m, m.GetTupletBounds(0, 0, 400, 0, 3, true, 48, 0)), "number");
    const QImage bracket = Draw([&](CScrivelDC& dc) { dc.DrawTuplet(0, 0, 400, 0, 3, true, 48, 1, nullptr); });
    EXPECT_GE(InkRect(bracket).width(), m.LogToDevX(400) - 1);
    // Too close for a bracket: the number stays alone.
    const QImage close = Draw([&](CScrivelDC& dc) { dc.DrawTuplet(0, 0, 60, 0, 3, true, 48, 1, nullptr); });
    EXPECT_EQ(close, Draw([&](CScrivelDC& dc) { dc.DrawTuplet(0, 0, 60, 0, 3, true, 48, 0, nullptr); }));
    // The digits of larger numbers are the small digits 58..67.
    const QImage eleven = Draw([&](CScrivelDC& dc) { dc.DrawTuplet(0, 0, 400, 0, 11, true, 48, 0, nullptr); });
    EXPECT_GT(InkRect(eleven).width(), InkRect(number).width());
    EXPECT_THROW(Draw([&](CScrivelDC& dc) { dc.DrawTuplet(0, 0, 400, 0, 3, true, 48, 2, nullptr); }), COndrelException);
    EXPECT_THROW(Draw([&](CScrivelDC& dc) { dc.DrawTuplet(0, 0, 400, 0, 3, true, 48, 1, nullptr, 0); }),
                 COndrelException);
    EXPECT_THROW(m.GetTupletBounds(0, 0, 400, 0, 3, true, 48, 2), COndrelException);
}

TEST_F(NoteGlyphs, GlyphStringsMeasureInTheMusicMode) {
    CScrivelDC& m = Measuring();
    m.SetDrawMode(EDrawMode::MusicText);
    const CRect r = m.MeasureGlyphString("pp");
    // The italic p reaches left of its origin; the box holds it.
    EXPECT_EQ(r.left, m.DevToLogX(m.Metrics().normal->boxes['p'].left));
    EXPECT_LT(r.left, 0);
    EXPECT_EQ(m.MeasureGlyphString("s").left, 0);
    EXPECT_EQ(r.right, m.DevToLogX(2 * m.Metrics().normal->advances['p']));
    EXPECT_EQ(r.top, m.Metrics().boxes['p'].top);
    EXPECT_EQ(m.MeasureGlyphRun("\x3A\x3B").cy,
              std::max(m.Metrics().boxes[58].Height(), m.Metrics().boxes[59].Height()));
    EXPECT_THROW(m.MeasureGlyphString(""), COndrelException);
    m.SetDrawMode(EDrawMode::Scaled);
    EXPECT_THROW(m.MeasureGlyphString("p"), COndrelException);
}

TEST_F(NoteGlyphs, NoteValuesForDialogs) {
    CScrivelDC& m = Measuring();
    for (LONG value = -3; value <= 4; ++value)
        for (LONG dots : {0, 1}) {
            const QImage note = Draw([&](CScrivelDC& dc) { dc.DrawNoteValue(value, dots, 3, false, nullptr); });
            ExpectInkMatches(note, Device(m, m.GetNoteValueBounds(value, dots, 3, false)), "note value");
        }
    // Breve and whole have no stem: the half note is taller.
    EXPECT_GT(m.GetNoteValueBounds(-1, 0, 0, false).Height(), m.GetNoteValueBounds(-2, 0, 0, false).Height() * 2);
}

}  // namespace
