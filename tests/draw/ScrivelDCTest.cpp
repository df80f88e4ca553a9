// The drawing context: its font and metrics per key, shared prototypes, the
// cue size, modes, colours, the mapping and the font seam of the song fonts.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QBuffer>
#include <QGlyphRun>
#include <QPdfWriter>
#include <QPicture>

#include "DrawTestSupport.h"
#include "scrivel/draw/GlyphClassTable.h"
#include "scrivel/draw/MusicFont.h"
#include "scrivel/draw/PitchColors.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/GlobalFontArray.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;
using drawtest::Canvas;

namespace {

// Checks CScrivelDC against numbers worked out by hand, mostly at font size 80, where zoom 64
// gives a staff space of 5 pixels and zoom 640 one of 53. A context built from two resolutions
// only measures; one built on a QPainter also draws, and its pixels or PDF bytes are read back.
// Contexts take their font and metrics from a cache of prototypes that outlives them. That cache,
// the loaded music font and the pitch colours are shared by the whole process, so several tests
// clear or restore them themselves.
class ScrivelDCTest : public drawtest::DrawTest {};

// The size comes first and the zoom second. Both are plain LONGs, so swapped arguments compile,
// and the height, a product of the two, would not show the mistake; the prototype key would.
CScrivelDC::COptions Options(LONG size, LONG zoom) {
    CScrivelDC::COptions o;
    o.fontSize = size;
    o.zoom = zoom;
    return o;
}

// The height is negative, as Windows gives a character height rather than a cell height, and the
// division truncates toward zero: 80 x 64 x 600 / 46080 is 66.67 and gives -66, not -67.
TEST_F(ScrivelDCTest, FontHeightAndStaffSpaceFollowSizeZoomAndResolution) {
    struct Case {
        LONG size, zoom, dpi, height;
    };
    // height = zoom x size x dpi / -46080, truncated
    const Case cases[] = {
        {80, 64, 96, -10},   // 10.67: the screen at 100 %
        {80, 128, 96, -21},  // 21.33
        {120, 64, 96, -16},  // the previews' size
        {80, 64, 600, -66},  // a printer
        {80, 48, 96, -8},    // the glyphs inside texts (zoom 48)
        {48, 64, 96, -6},    // the cue size of 80
    };
    for (const Case& c : cases) {
        const CScrivelDC dc(c.dpi, c.dpi, Options(c.size, c.zoom));
        EXPECT_EQ(dc.GetFontHeight(), c.height) << c.size << " " << c.zoom << " " << c.dpi;
        // The staff space is a whole number of pixels while half the height may not be: a height
        // of -21 gives 10.5, so the tolerance of one pixel accepts 10 or 11. The logical staff
        // space is 64 at every size, which is what lets layout code work without knowing the zoom.
        const CMusicMetrics& m = dc.Metrics();
        // A staff space is half the em: glyph 42 is 750 of 1500 units high.
        EXPECT_NEAR(m.staffSpace, -c.height / 2.0, 1.0) << c.height;
        EXPECT_EQ(m.staffSpaceLogical, 64);
        EXPECT_EQ(m.staffSpaceX, m.staffSpace);  // square pixels
    }
}

// The em is 10 pixels here, so a font measure is its units x 10 / 1500. This is the size where
// rounding matters most: a stem of 64 units would be 0.43 pixels and vanish if it were not kept at
// one.
TEST_F(ScrivelDCTest, MetricsOfTheScreenAtOneHundredPercent) {
    const CScrivelDC dc(96, 96, Options(80, 64));
    const CMusicMetrics& m = dc.Metrics();
    EXPECT_EQ(m.staffSpace, 5);
    // Half of 5 is truncated to 2, so two half spaces do not add up to a staff space at this size.
    EXPECT_EQ(m.halfSpace, 2);
    EXPECT_EQ(m.staffLine, 1);            // 59 units: under one pixel, at least one
    EXPECT_EQ(m.staffHeight, 1 + 4 * 5);  // lines + four spaces
    EXPECT_EQ(m.noteheadWidth, 6);        // 884 units = 5.9 pixels
    EXPECT_EQ(m.noteheadHeight, 5);       // 748 units
    EXPECT_EQ(m.noteheadLeftHalf, 3);
    EXPECT_EQ(m.noteheadRightHalf, 3);
    EXPECT_EQ(m.stemThickness, 1);
    EXPECT_EQ(m.thinBarline, 1);
    EXPECT_EQ(m.thickBarline, 2);  // 261 units = 1.7: at least 2
    EXPECT_EQ(m.barlineGap, 1);
    EXPECT_EQ(m.ascent, 31);  // Windows ascent 4588 of 1500 at 10 pixels
    // The logical value is derived from the rounded 31 pixels, not from the font units: 31 x 64 /
    // 5 = 396 after truncation.
    EXPECT_EQ(m.ascentLogical, 31 * 64 / 5);
    EXPECT_EQ(m.normal->stemLeft, CPoint(0, 1));   // (0, 168) units
    EXPECT_EQ(m.normal->stemRight, CPoint(6, 3));  // (884, 380) units
    // Logical boxes are the device boxes scaled by 64 / staff space.
    EXPECT_EQ(m.boxes[42].Height(), 64);
    EXPECT_EQ(m.noteheadWidthLogical, 6 * 64 / 5);
}

// At this size the two kinds of rounding come apart. Extents and thicknesses go up to the next
// whole pixel, so 4.2 becomes 5 and 18.4 becomes 19, while attachment points and the ascent go to
// the nearest one. That is why the head is 63 wide but its right attachment point is at x = 62,
// both from 884 units.
TEST_F(ScrivelDCTest, MetricsAtALargeSizeMatchTheFontUnits) {
    // 80 x 640 x 96 / 46080 = 106 pixels to the em: font units x 106 / 1500.
    const CScrivelDC dc(96, 96, Options(80, 640));
    const CMusicMetrics& m = dc.Metrics();
    EXPECT_EQ(dc.GetFontHeight(), -106);
    EXPECT_EQ(m.staffSpace, 53);
    EXPECT_EQ(m.noteheadWidth, 63);   // 884 -> 62.5
    EXPECT_EQ(m.noteheadHeight, 53);  // 748 -> 52.9
    EXPECT_EQ(m.stemThickness, 5);    // 64 -> 4.5
    EXPECT_EQ(m.thinBarline, 5);
    EXPECT_EQ(m.thickBarline, 19);  // 261 -> 18.4
    EXPECT_EQ(m.barlineGap, 12);
    EXPECT_EQ(m.staffLine, 5);  // 59 -> 4.2
    EXPECT_EQ(m.normal->stemLeft, CPoint(0, 12));
    EXPECT_EQ(m.normal->stemRight, CPoint(62, 27));
    EXPECT_EQ(m.ascent, 324);
    EXPECT_EQ(m.repeatDotsWidth, 24);  // advance of code 47: 336 units
}

// The cache is cleared first because earlier tests in the same process may have left prototypes in
// it, and the counts below are absolute.
TEST_F(ScrivelDCTest, ContextsOfOneKeyShareTheirPrototype) {
    CScrivelDC::ReleasePrototypes();
    const CScrivelDC a(96, 96, Options(80, 64));
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 1);
    const CScrivelDC b(96, 96, Options(80, 64));
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 1);
    EXPECT_TRUE(a.GetMusicFont() == b.GetMusicFont());
    EXPECT_EQ(a.Metrics().boxes, b.Metrics().boxes);
    // The glyph tables are held through shared pointers, so this compares addresses: both contexts
    // use one table, not two equal ones.
    EXPECT_EQ(a.Metrics().normal, b.Metrics().normal);
    // Any part of the key makes a prototype of its own.
    const CScrivelDC zoom(96, 96, Options(80, 96));
    const CScrivelDC size(96, 96, Options(100, 64));
    // Only the vertical resolution differs here, so the two resolutions count as separate parts of
    // the key. With the first key and the changed zoom and size this makes four prototypes.
    const CScrivelDC resolution(96, 120, Options(80, 64));
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 4);
    EXPECT_FALSE(a.Metrics().normal == zoom.Metrics().normal);
    // A context drawing on an image of 96 dpi copies the measuring one.
    Canvas canvas(10, 10);
    // This context is made from a painter rather than from two numbers, yet the count stays at
    // four: the key depends on the resolution found, not on the way the context was made.
    const CScrivelDC painting(canvas.painter.get(), Options(80, 64));
    EXPECT_EQ(painting.Metrics().normal, a.Metrics().normal);
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 4);
}

// Four threads ask for the same key at once on an empty cache, so they compete to build it. The
// count of one afterwards shows that a single prototype was kept, whichever thread came first.
TEST_F(ScrivelDCTest, ContextsMadeOnSeveralThreadsAgreeOnOnePrototype) {
    CScrivelDC::ReleasePrototypes();
    // The vector has its full size before any thread starts and is not resized later, so each
    // thread can write its own slot without a lock. The shared pointers keep the tables alive
    // after the contexts on the threads are gone.
    std::vector<std::shared_ptr<const CGlyphTable>> tables(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < tables.size(); ++i)
        threads.emplace_back([&, i] {
            CScrivelDC dc(96, 96, Options(80, 72));
            // The cue metrics are asked for on each thread as well, so that this step also runs
            // concurrently and not just the construction.
            dc.CueMetrics();
            tables[i] = dc.Metrics().normal;
        });
    // The slots may be read only after the joins; before them a thread could still be writing its
    // pointer.
    for (auto& t : threads) t.join();
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 1);
    const CScrivelDC later(96, 96, Options(80, 72));
    // Contents are compared here, not addresses, so a thread that worked with an equal table of
    // its own would pass as well.
    for (const auto& t : tables) EXPECT_EQ(t->boxes, later.Metrics().normal->boxes);
}

// The cue font is size 48 where the normal one is 80. The test selects it twice and goes back
// once, to show that the reduced values are not reduced again and that the normal ones return
// exactly instead of being scaled up from rounded numbers.
TEST_F(ScrivelDCTest, CueFontIsSixtyPercentAndRestoresExactly) {
    CScrivelDC dc(96, 96, Options(80, 640));
    // Taken by value on purpose: selecting the cue font changes what Metrics() reports, and a
    // reference would follow the change and make the comparisons at the end meaningless.
    const CMusicMetrics before = dc.Metrics();
    const CCueMetrics& cue = dc.CueMetrics();
    EXPECT_EQ(cue.table->height, -64);  // 640 x 48 x 96 / -46080
    // Rounding to whole pixels keeps the ratio from being exactly 0.6; the heights alone give 64 /
    // 106 = 0.604, hence the tolerance.
    EXPECT_NEAR(double(cue.table->Width(71)) / before.normal->Width(71), 0.6, 0.03);
    EXPECT_NEAR(double(cue.boxes[42].Height()) / before.boxes[42].Height(), 0.6, 0.03);

    // The return value tells whether the cue font was selected before the call, so a caller can
    // restore the state it found. The argument makes GetAscent() follow the cue font.
    EXPECT_FALSE(dc.SelectCueFont(true));
    EXPECT_TRUE(dc.IsCue());
    EXPECT_EQ(dc.Metrics().stemThickness, 3);  // 5 x 60 %
    EXPECT_EQ(dc.Metrics().halfSpace, 15);     // 26 x 60 %
    // The logical values are converted again from the reduced pixels, so the two units keep
    // agreeing with each other while the cue font is selected.
    EXPECT_EQ(dc.Metrics().stemThicknessLogical, dc.DevToLogX(3));
    EXPECT_EQ(dc.Metrics().halfSpaceLogical, dc.DevToLogY(15));
    EXPECT_EQ(dc.GetAscent(), cue.ascent);
    // A second selection changes nothing more.
    EXPECT_TRUE(dc.SelectCueFont(true));
    EXPECT_EQ(dc.Metrics().stemThickness, 3);
    EXPECT_EQ(dc.Metrics().halfSpace, 15);
    dc.SelectNormalFont();
    EXPECT_FALSE(dc.IsCue());
    EXPECT_EQ(dc.Metrics().stemThickness, before.stemThickness);
    EXPECT_EQ(dc.Metrics().stemThicknessLogical, before.stemThicknessLogical);
    EXPECT_EQ(dc.Metrics().halfSpace, before.halfSpace);
    EXPECT_EQ(dc.Metrics().halfSpaceLogical, before.halfSpaceLogical);
    EXPECT_EQ(dc.GetAscent(), before.ascent);
    EXPECT_EQ(dc.GetAscentLogical(), before.ascentLogical);
    // At least one pixel stays at the smallest size.
    CScrivelDC small(96, 96, Options(80, 64));
    // 60 % of a one-pixel stem truncates to 0 and is lifted to 1, which keeps stems visible; half
    // a space of 2 gives 1.2 and so 1.
    small.SelectCueFont(false);
    EXPECT_EQ(small.Metrics().stemThickness, 1);
    EXPECT_EQ(small.Metrics().halfSpace, 1);
    EXPECT_EQ(small.GetAscent(), small.Metrics().ascent);  // the ascent was not asked to follow
}

// The differences are cue minus normal, in device pixels. The right attachment point lies 380
// units from the baseline, about 16 pixels in the cue font against 27, so the vertical difference
// is about -11. A stem placed for a normal head can be corrected by adding them.
TEST_F(ScrivelDCTest, CueAttachmentDifferencesCentreCueHeadsOnTheStep) {
    CScrivelDC dc(96, 96, Options(80, 640));
    const CCueMetrics& cue = dc.CueMetrics();
    const CGlyphTable& n = *dc.Metrics().normal;
    EXPECT_EQ(cue.rightDelta.y, cue.table->stemRight.y - n.stemRight.y);
    EXPECT_EQ(cue.leftDelta.y, cue.table->stemLeft.y - n.stemLeft.y);
    EXPECT_LT(cue.rightDelta.y, 0);
    // The attachment x starts from the full head width, not from the normal attachment point, and
    // adds the negative difference. The logical form is stored with its sign turned.
    EXPECT_EQ(cue.rightAttachX, dc.Metrics().noteheadWidth + cue.rightDelta.x);
    EXPECT_EQ(cue.rightAttachXLogicalNeg, -dc.DevToLogX(cue.rightAttachX));
}

// The font is process-wide state, so the bytes swapped in here affect each context made until they
// are put back at the end of the test.
TEST_F(ScrivelDCTest, MissingMusicFontRaisesItsError) {
    CMusicFont::ReplaceFontData(QByteArray("no font in these bytes"));
    try {
        CScrivelDC dc(96, 96, Options(80, 64));
        ADD_FAILURE() << "a context was made without a font";
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 17298);
        EXPECT_EQ(e.GetMessage(), "Music font named 'Sonoret' could not be loaded. Reboot after installing Miravox.");
    }
    // A painter handed in stays the caller's, untouched.
    Canvas canvas(10, 10);
    const QTransform before = canvas.painter->worldTransform();
    // The constructor fails after it has been given the painter, so no destructor of the context
    // runs to undo anything. The transform and the active state must therefore be unchanged at the
    // moment the exception leaves.
    EXPECT_THROW(CScrivelDC(canvas.painter.get(), Options(80, 64)), COndrelException);
    EXPECT_EQ(canvas.painter->worldTransform(), before);
    EXPECT_TRUE(canvas.painter->isActive());
    // An empty array brings the regular font back, as the construction below confirms. The EXPECT
    // macros above carry on after a failure, so this line is still reached; an ASSERT there would
    // return early and leave later tests without a font.
    CMusicFont::ReplaceFontData(QByteArray());
    EXPECT_NO_THROW(CScrivelDC(96, 96, Options(80, 64)));
}

// The context is destroyed before the font is removed, and its prototype is still counted after
// that. The last line shows that removal is not final: the next context loads the font again.
TEST_F(ScrivelDCTest, EngineExitReleasesTheFontAndPrototypes) {
    { CScrivelDC dc(96, 96, Options(80, 64)); }
    EXPECT_GT(CScrivelDC::GetPrototypeCount(), 0);
    RemoveMusicFont();
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 0);
    EXPECT_NO_THROW(CScrivelDC(96, 96, Options(80, 64)));
}

// The engine reaches the drawing code only through these two function pointers. Starting it must
// leave the glyph classes filled, and ending it must empty the prototype cache, just as a direct
// call of RemoveMusicFont does.
TEST_F(ScrivelDCTest, TheEngineStartAndEndTakeTheDrawingHooks) {
    CEngineServices services;
    services.buildMusicFontCharClasses = &BuildMusicFontCharClasses;
    services.removeMusicFont = &RemoveMusicFont;
    EngineInit(nullptr, services);
    EXPECT_NE(GetGlyphClass(76), 0);
    { CScrivelDC dc(96, 96, Options(80, 64)); }
    EXPECT_GT(CScrivelDC::GetPrototypeCount(), 0);
    EngineExit();
    EXPECT_EQ(CScrivelDC::GetPrototypeCount(), 0);
}

// Scale computes first x second / third. 10 x 5 / 64 is 0.78 and gives 0; -500 / 64 is -7.8 and
// gives -7, where rounding down would give -8 and shift items left of or above the origin. With a
// divisor of zero no division takes place: 7 and 3 give 7, and 0 and 3 give 3.
TEST_F(ScrivelDCTest, ScaleIsZeroGuardedAndTruncates) {
    EXPECT_EQ(Scale(10, 5, 64), 0);
    EXPECT_EQ(Scale(-100, 5, 64), -7);  // toward zero
    EXPECT_EQ(Scale(64, 5, 64), 5);
    EXPECT_EQ(Scale(7, 3, 0), 7);
    EXPECT_EQ(Scale(0, 3, 0), 3);
    EXPECT_EQ(Scale(1000000, 600, 64), 9375000);  // no overflow
}

TEST_F(ScrivelDCTest, StepsStemsAndSpaceMiddles) {
    CScrivelDC dc(96, 96, Options(80, 640));  // staff space 53
    // A step is half a staff space, 32 logical units, and y grows downward. Step 0 is at 32, so
    // step n lies at (n + 1) x 32 and step 8 at 288.
    EXPECT_EQ(dc.StaffStepToY(0), 32);
    EXPECT_EQ(dc.StaffStepToY(8), 288);
    EXPECT_EQ(dc.StaffStepToY(-2), -32);
    // The flag works in opposite directions in the two units: the logical function adds the
    // ascent, while the device function below subtracts it. One cannot be replaced by converting
    // the result of the other.
    EXPECT_EQ(dc.StaffStepToY(2, true), 2 * 32 + 32 + dc.GetAscentLogical());
    EXPECT_EQ(dc.StaffStepToDeviceY(0), 26);
    EXPECT_EQ(dc.StaffStepToDeviceY(3), 106);
    EXPECT_EQ(dc.StaffStepToDeviceY(3, true), 106 - dc.GetAscent());
    // The filled head's attachment points (0, 12) and (62, 27).
    EXPECT_EQ(dc.StemAttachDeviceY(3, EStemSide::Right, false), 106 - 27);
    EXPECT_EQ(dc.StemAttachDeviceY(3, EStemSide::Left, false), 106 - 12);
    // The last flag moves the point up by a further 40 % of a staff space: 53 x 40 / 100 truncates
    // to 21, so the result is 106 - 12 - 21 = 73.
    EXPECT_EQ(dc.StemAttachDeviceY(3, EStemSide::Left, true), 106 - 12 - 53 * 40 / 100);
    EXPECT_EQ(dc.StemAttachDeviceX(100, EStemSide::Left, false, false), 100 - 31);
    EXPECT_EQ(dc.StemAttachDeviceX(100, EStemSide::Right, false, false), 100 - 32 + 62);
    // With the last flag set the attachment moves one head width to the left and one stem
    // thickness back: 69 + 5 - 63 = 11. The thickness is added so that head and stem overlap
    // instead of leaving a gap.
    EXPECT_EQ(dc.StemAttachDeviceX(100, EStemSide::Left, false, true), 100 - 31 + 5 - 63);
    // The expected side repeats the trip through device pixels because it loses precision: with
    // truncation, 100 pixels become 120 units and those become 99 pixels, not 100.
    EXPECT_EQ(dc.StemAttachX(dc.DevToLogX(100), EStemSide::Left, false, false),
              dc.DevToLogX(dc.StemAttachDeviceX(dc.LogToDevX(dc.DevToLogX(100)), EStemSide::Left, false, false)));
    // Space middles lie at 32 plus multiples of 64. The results follow from rounding y up to a
    // multiple of 64 and then going 32 back for up or 32 on for down: 1 goes to 64 and then 32, 65
    // goes to 128 and then 160, and -70 goes to -64 and then -32. A y already on a multiple stays
    // there first, so 0 gives -32.
    const struct {
        LONG y;
        bool up;
        LONG result;
    } middles[] = {{0, true, -32},   {1, true, 32},    {64, false, 96},
                   {65, false, 160}, {-10, true, -32}, {-70, false, -32}};
    for (const auto& c : middles) EXPECT_EQ(CScrivelDC::SnapToSpaceMiddle(c.y, c.up), c.result) << c.y;
}

TEST_F(ScrivelDCTest, DrawColourFollowsTheFirstMatchingStateBit) {
    CScrivelDC dc(96, 96, Options(80, 64));
    // An unusual colour, so that the one state which takes the text colour, 0x800, can be told
    // from those that give plain black. State 0 does not use it.
    dc.SetTextColor(RGB(1, 2, 3));
    const struct {
        DWORD state;
        COLORREF color;
    } cases[] = {
        {0, RGB(0, 0, 0)},
        {0x40 | 0x1, RGB(255, 0, 255)},  // sounding wins over selected
        {0x80, RGB(255, 0, 0)},
        {0x1, RGB(0, 0, 255)},
        {0x2000, RGB(255, 0, 128)},
        {0x8000, RGB(0, 192, 0)},
        {0x2, RGB(255, 0, 128)},
        {0x100, RGB(0, 255, 0)},
        {0x200, RGB(192, 192, 192)},
        {0x1000, RGB(192, 128, 192)},
        {0x800, RGB(1, 2, 3)},
        {0x4000, RGB(255, 255, 255)},
        {0x10000, RGB(255, 0, 0)},
        {0x20000, RGB(0, 0, 0)},
        {0x200 | 0x4000, RGB(192, 192, 192)},
    };
    for (const auto& c : cases) EXPECT_EQ(dc.GetDrawColor(c.state), c.color) << std::hex << c.state;
    // A null state pointer is allowed and draws in black, like a state of 0; many drawing calls in
    // these tests rely on it.
    EXPECT_EQ(dc.GetDrawColor(nullptr), RGB(0, 0, 0));
}

TEST_F(ScrivelDCTest, DrawModesAndTheSongFontMode) {
    CScrivelDC dc(96, 96, Options(80, 64));
    // SetDrawMode returns the mode it replaces, which callers keep to put it back. A new context
    // starts in Keep.
    EXPECT_EQ(dc.SetDrawMode(EDrawMode::MusicText), EDrawMode::Keep);
    EXPECT_EQ(dc.SetDrawMode(EDrawMode::Scaled), EDrawMode::MusicText);
    // The song-font mode needs a song font first.
    EXPECT_THROW(dc.SetDrawMode(EDrawMode::SongFont), COndrelException);
    EXPECT_THROW(dc.SetDrawMode(EDrawMode(9)), COndrelException);
    // Both refused changes must leave the previous mode in force, so the checks come before
    // anything is altered.
    EXPECT_EQ(dc.GetDrawMode(), EDrawMode::Scaled);
}

TEST_F(ScrivelDCTest, SongFontsResolveThroughTheContext) {
    CScrivelDC dc(96, 96, Options(80, 64));
    LONG key[3];
    // The key holds the zoom, the resolution and the staff space in pixels. The last one is 5, the
    // same number that stands in the ratio of device to logical units below.
    dc.GetZoomKey(key);
    EXPECT_EQ(key[0], 64);
    EXPECT_EQ(key[1], 96);
    EXPECT_EQ(key[2], 5);
    LONG first = 0, second = 0;
    dc.GetVerticalLogicalRatio(first, second);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 64);
    // 9 points at 96 dpi is 12 pixels: 12 x 64 / 5 logical units.
    EXPECT_EQ(FontLogicalHeight(90, dc), 12 * 64 / 5);

    const LONG index = drawtest::SongFont("DejaVu Sans", 90);
    // Selecting a song font also switches the mode to SongFont, and the return value is the mode
    // before, here the initial Keep.
    EXPECT_EQ(dc.SelectSongFont(index), EDrawMode::Keep);
    EXPECT_EQ(dc.GetDrawMode(), EDrawMode::SongFont);
    EXPECT_EQ(dc.GetSongFont().pixelSize(), 12 * 64 / 5);  // logical: drawn under the scaled mapping
    // The font table switches the mode while it measures and puts it back.
    EXPECT_EQ(dc.SetSongFontMode(CFontContext::kSongFontMode), int(EDrawMode::SongFont));
    EXPECT_EQ(dc.GetDrawMode(), EDrawMode::Scaled);
    EXPECT_EQ(dc.SetSongFontMode(int(EDrawMode::SongFont)), int(EDrawMode::Scaled));
    // At twice the zoom the text is twice as high on the device.
    CScrivelDC twice(96, 96, Options(80, 128));
    twice.SelectSongFont(index);
    // The logical pixel size is converted back to device pixels: 9 points are 12 pixels at zoom 64
    // and so 24 here. The staff space is a whole number, which costs up to a pixel.
    EXPECT_NEAR(twice.GetSongFont().pixelSize() * twice.Metrics().staffSpace / 64.0, 24, 1);
}

// The origin given in the options is added when a point is converted, but the two rectangle
// conversions leave it out: (64, 64) becomes (53, 53) and not (60, 50).
TEST_F(ScrivelDCTest, MappingOfPointsAndRectangles) {
    CScrivelDC::COptions o = Options(80, 640);
    o.origin = CPoint(7, -3);
    CScrivelDC dc(96, 96, o);
    EXPECT_EQ(dc.LogicalToDevice(CPoint(64, 128)), CPoint(53 + 7, 106 - 3));
    const CRect r = dc.DeviceToLogical(CRect(0, 0, 53, 0));
    EXPECT_EQ(r, CRect(0, 0, 64, 1));  // an empty height grows to one unit
    CRect d(64, 64, 128, 192);
    dc.LogicalToDeviceRect(d);
    EXPECT_EQ(d, CRect(53, 53, 106, 159));
    // The first call returns (0, 0) although the options held (7, -3), so the viewport origin is a
    // separate offset and not another name for the one in the options.
    EXPECT_EQ(dc.SetViewportOrigin(CPoint(5, 6)), CPoint(0, 0));
    EXPECT_EQ(dc.SetViewportOrigin(CPoint(0, 0)), CPoint(5, 6));
}

// The context is closed by its block before the transform is compared, since it may work with a
// changed transform while it lives.
TEST_F(ScrivelDCTest, PaintingLeavesThePaintersTransformAsItFoundIt) {
    Canvas canvas(50, 50);
    canvas.painter->translate(3, 4);
    const QTransform before = canvas.painter->worldTransform();
    {
        CScrivelDC dc(canvas.painter.get(), Options(80, 64));
        dc.SetViewportOrigin(CPoint(10, 10));
        dc.SetDrawMode(EDrawMode::MusicText);
        dc.DrawGlyph(0, 64, 71, nullptr);
        dc.DrawSlur({CPoint(0, 200), CPoint(50, 250), CPoint(100, 250), CPoint(150, 200)}, nullptr);
    }
    EXPECT_EQ(canvas.painter->worldTransform(), before);
    // The head lies at the painter's own offset plus the viewport origin:
    // baseline at 4 + 10 + 5, one staff space high.
    const QRect ink = drawtest::InkRect(canvas.Done(), QRect(0, 0, 50, 20));
    EXPECT_EQ(ink, QRect(QPoint(13, 14), QPoint(18, 18)));
}

// Detach gives the painter back to the caller and leaves a context that still knows its metrics.
// The draw call in between is harmless, and the one after Attach works without setting the mode
// again, so the mode survives the detachment.
TEST_F(ScrivelDCTest, DetachedContextsMeasureButDoNotDraw) {
    Canvas canvas(40, 40);
    {
        CScrivelDC dc(canvas.painter.get(), Options(80, 64));
        QPainter* p = dc.Detach();
        EXPECT_EQ(p, canvas.painter.get());
        dc.SetDrawMode(EDrawMode::MusicText);
        dc.DrawGlyphAtStep(10, 3, 71, nullptr);
        EXPECT_FALSE(dc.GetGlyphBoxAtStep(0, 3, 71, false, 0).IsRectEmpty());
        EXPECT_TRUE(drawtest::InkRect(canvas.image).isNull());
        dc.Attach(p, false);
        dc.DrawGlyphAtStep(10, 3, 71, nullptr);
    }
    EXPECT_FALSE(drawtest::InkRect(canvas.Done()).isNull());
}

// A page's context holds its shapes back; a shape of another colour, or one
// drawn by another context on the same painter, still lands over them.
TEST_F(ScrivelDCTest, HeldBackShapesKeepTheirOrder) {
    drawtest::Canvas canvas(400, 400);
    {
        CScrivelDC page(canvas.painter.get(), Options(80, 64));
        CScrivelDC other(canvas.painter.get(), Options(80, 64));
        page.SetHoldBack(true);
        const DWORD white = kStateBackground, selected = kStateSelected;
        // At staff space 5 the squares are 50, 25 and 12 pixels wide, each on top of the one
        // before. If the page held its black square back until its end, it would cover the white
        // one of the other context.
        page.FillRectLogical(CRect(0, 0, 640, 640), nullptr);
        other.FillRectLogical(CRect(0, 0, 320, 320), &white);
        page.FillRectLogical(CRect(0, 0, 160, 160), &selected);
        page.DrawGlyphAtStep(page.LogToDevX(400), 20, 71, &white);
    }
    const QImage& image = canvas.Done();
    // The pixels are in Qt's order with red in the high byte, so blue is 0x0000FF here, the
    // reverse of a COLORREF. The mask drops the alpha byte.
    const auto at = [&](LONG x, LONG y) { return image.pixel(int(x), int(y)) & 0xFFFFFF; };
    CScrivelDC probe(96, 96, Options(80, 64));
    EXPECT_EQ(at(probe.LogToDevX(80), probe.LogToDevY(80)), 0x0000FFu);
    EXPECT_EQ(at(probe.LogToDevX(240), probe.LogToDevY(240)), 0xFFFFFFu);
    // This point is at x = 37, just right of the white head, which begins at 31 and is 6 pixels
    // wide, so it still shows the black square.
    EXPECT_EQ(at(probe.LogToDevX(480), probe.LogToDevY(600)), 0x000000u);
}

// Fills and wide pens of a colour of their own join the held-back output in
// order, on images and on PDF pages alike.
TEST_F(ScrivelDCTest, ColouredFillsAndWidePensKeepTheirOrder) {
    // One lambda draws for both the image and the PDF, and the context ends with it, so whatever
    // it holds back has been put out before the caller looks at the result.
    const auto draw = [](QPainter* painter) {
        CScrivelDC dc(painter, Options(80, 256));
        dc.SetHoldBack(true);
        const DWORD selected = kStateSelected;
        dc.FillRectLogical(CRect(0, 0, 640, 640), RGB(255, 255, 0));
        dc.DrawPenLine(CPoint(64, 320), CPoint(576, 320), RGB(255, 0, 0), 64);
        dc.FillRectLogical(CRect(256, 256, 384, 384), &selected);
        dc.DrawPenLine(CPoint(64, 512), CPoint(576, 512), RGB(255, 0, 0));
        dc.DrawPenLine(CPoint(320, 64), CPoint(320, 192), RGB(0, 128, 0), 32);
        // From here on everything is black, a colour used nowhere above. A single black pixel in
        // the image therefore proves that measuring has drawn something.
        dc.SetMeasureOnly(true);
        dc.FillRectLogical(CRect(0, 0, 640, 640), RGB(0, 0, 0));
        dc.DrawPenLine(CPoint(0, 0), CPoint(640, 640), RGB(0, 0, 0), 64);
    };
    drawtest::Canvas canvas(400, 400);
    draw(canvas.painter.get());
    const QImage& image = canvas.Done();
    CScrivelDC probe(96, 96, Options(80, 256));
    const auto at = [&](LONG x, LONG y) { return image.pixel(int(probe.LogToDevX(x)), int(probe.LogToDevY(y))); };
    // Pixels of a colour down a column between two heights.
    const auto column = [&](LONG x, LONG top, LONG bottom, QRgb colour) {
        const int y = int(probe.LogToDevY(top));
        return drawtest::CountPixels(image, colour,
                                     QRect(int(probe.LogToDevX(x)), y, 1, int(probe.LogToDevY(bottom)) - y));
    };
    EXPECT_EQ(at(32, 32) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(at(128, 320) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(320, 320) & 0xFFFFFF, 0x0000FFu);
    // A staff space wide (give or take the edge pixel), the plain pen one pixel.
    EXPECT_NEAR(column(128, 0, 448, qRgb(255, 0, 0)), probe.LogToDevY(64), 1);
    // The range starts at 448, below the wide line, which ends at 352, so that only the thin line
    // at 512 is counted.
    EXPECT_EQ(column(128, 448, 640, qRgb(255, 0, 0)), 1);
    // Round ends reach half the width past the end points.
    EXPECT_NE(image.pixel(int(probe.LogToDevX(320)), int(probe.LogToDevY(56))) & 0xFFFFFF, 0xFFFF00u);
    // Measuring draws nothing.
    EXPECT_EQ(drawtest::CountPixels(image, qRgb(0, 0, 0)), 0);

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        QPainter painter(&writer);
        draw(&painter);
    }
    EXPECT_TRUE(pdf.data().startsWith("%PDF"));
}

TEST_F(ScrivelDCTest, DrawsOnPdfAndPicturesToo) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(600);
        QPainter painter(&writer);
        CScrivelDC dc(&painter, Options(80, 64));
        EXPECT_TRUE(dc.IsPrinting());
        EXPECT_EQ(dc.GetResolutionY(), 600);
        EXPECT_EQ(dc.GetFontHeight(), -66);
        dc.SetDrawMode(EDrawMode::MusicText);
        dc.DrawStaffLines(0, 0, 5, 0, 400, nullptr);
        dc.DrawGlyphAtStep(10, 3, 71, nullptr);
        dc.DrawSlur({CPoint(0, 0), CPoint(50, -50), CPoint(100, -50), CPoint(150, 0)}, nullptr);
    }
    EXPECT_GT(pdf.data().size(), 500);
    EXPECT_TRUE(pdf.data().startsWith("%PDF"));
    QPicture picture;
    {
        QPainter painter(&picture);
        CScrivelDC dc(&painter, Options(80, 64));
        EXPECT_FALSE(dc.IsPrinting());
        dc.SetDrawMode(EDrawMode::MusicText);
        dc.DrawGlyphAtStep(10, 3, 71, nullptr);
    }
    EXPECT_GT(picture.size(), 0u);
}

// A page of music: staves of heads and accidentals drawn through a context on
// a PDF, or as the same glyph runs in the font made from the bytes.
QByteArray MusicPagePdf(bool throughContext) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(1200);
    QPainter painter(&writer);
    CScrivelDC dc(&painter, Options(80, 64));
    dc.SetDrawMode(EDrawMode::MusicText);
    const QRawFont dataFont = dc.GetMusicFont();
    const BYTE codes[] = {71, 70, 76, 71, 78, 69, 71, 71};
    for (int staff = 0; staff < 12; ++staff) {
        const LONG y = 600 + staff * 700;
        dc.SetViewportOrigin(CPoint(0, y));
        for (int i = 0; i < 60; ++i) {
            const LONG x = 400 + i * 140;
            const LONG step = (staff * 3 + i * 5) % 9;
            const BYTE code = codes[i % 8];
            if (throughContext) {
                dc.DrawGlyphAtStep(x, step, code, nullptr);
                continue;
            }
            QGlyphRun run;
            run.setRawFont(dataFont);
            run.setGlyphIndexes({dc.Metrics().normal->face->GlyphIndex(code)});
            run.setPositions({QPointF(x, dc.StaffStepToDeviceY(step))});
            // This call bypasses the context, so the staff's y is passed by hand; the viewport
            // origin set above serves the other branch.
            painter.drawGlyphRun(QPointF(0, y), run);
        }
    }
    // Ending the painter completes the PDF. Reading the buffer before this would give a file
    // without its closing parts.
    painter.end();
    return pdf.data();
}

TEST_F(ScrivelDCTest, PdfEmbedsTheMusicFontInsteadOfOutlines) {
    const QByteArray embedded = MusicPagePdf(true);
    const QByteArray outlines = MusicPagePdf(false);
    // The face goes in once as a TrueType program; the glyphs are text.
    EXPECT_TRUE(embedded.contains("/FontFile2"));
    EXPECT_TRUE(embedded.contains("Sonoret"));
    EXPECT_FALSE(outlines.contains("/FontFile2"));
    // With 720 glyphs the one embedded font has long paid for itself; on a page with few glyphs
    // the factor of four could not be expected.
    EXPECT_LT(embedded.size() * 4, outlines.size()) << embedded.size() << " " << outlines.size();
}

TEST_F(ScrivelDCTest, AWorkerMeasuresWhileTheUserInterfacePaints) {
    const LONG font = drawtest::SongFont("DejaVu Sans", 90);
    std::atomic<bool> stop{false};
    std::atomic<int> measured{0};
    std::thread worker([&] {
        // The worker makes temporary contexts of several keys, as free texts do.
        while (!stop.load()) {
            // The worker goes through zooms 64 to 68 and the painting loop through 64 to 70, so
            // both sides build and read the same prototypes at the same time.
            CScrivelDC dc(96, 96, Options(80, 64 + measured.load() % 5));
            const CRect r = dc.MeasureSymbolText("Allegro \\213= 96", 0, 0, font, 100, 48);
            EXPECT_GT(r.Width(), 0);
            dc.SetDrawMode(EDrawMode::MusicText);
            dc.GetKeySignatureBounds(3, 1, 0, 1, 1377);
            ++measured;
        }
    });
    for (int i = 0; i < 30; ++i) {
        Canvas canvas(200, 100);
        {
            CScrivelDC dc(canvas.painter.get(), Options(80, 64 + i % 7));
            dc.DrawSymbolText("Allegro \\213= 96", 0, 200, font, 80, 0, nullptr);
            dc.SetDrawMode(EDrawMode::MusicText);
            dc.DrawKeySignature(3, 1, 0, 1, 1377, nullptr);
        }
        EXPECT_FALSE(drawtest::InkRect(canvas.Done()).isNull());
    }
    while (measured.load() < 5) std::this_thread::yield();
    // The wait above lets the worker finish five rounds, one for each of its zooms. The flag must
    // be set before the join, which would otherwise not return, and the thread must be joined
    // before its object is destroyed.
    stop = true;
    worker.join();
}

TEST_F(ScrivelDCTest, PitchColourTablesAreKept) {
    CPitchColors::Table screen{}, printer{};
    for (int i = 0; i < 12; ++i) screen[size_t(i)] = RGB(BYTE(i), 0, 0), printer[size_t(i)] = RGB(0, BYTE(i), 0);
    CPitchColors::SetScreenColors(screen);
    CPitchColors::SetPrinterColors(printer);
    EXPECT_EQ(CPitchColors::GetColor(false, 5), RGB(5, 0, 0));
    EXPECT_EQ(CPitchColors::GetColor(true, 5), RGB(0, 5, 0));
    EXPECT_EQ(CPitchColors::GetColor(false, 12), CPitchColors::kNoColor);
    // Pitches outside 0 to 11 give kNoColor on both ends of the range instead of reading past the
    // table.
    EXPECT_EQ(CPitchColors::GetColor(false, -1), CPitchColors::kNoColor);
    CPitchColors::Table none;
    none.fill(CPitchColors::kNoColor);
    // The tables are static, so colours left here would show up in later tests of the same
    // process; a table full of kNoColor switches them off.
    CPitchColors::SetScreenColors(none);
    CPitchColors::SetPrinterColors(none);
}

}  // namespace
