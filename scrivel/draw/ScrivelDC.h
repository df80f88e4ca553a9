#pragma once
// CScrivelDC: the one drawing context through which the page tree draws and
// measures itself, over a QPainter on any paint device (window, printer, PDF,
// SVG, image), or without a painter to measure only (the layout worker).
//
// Two coordinate systems: device pixels relative to the viewport origin (the
// text mode), and logical units, 64 to the staff space both ways (the scaled
// mode). The music font is drawn glyph by glyph in device pixels, so glyphs
// sit on whole pixels as the boxes the context reports say.
//
// Contexts are made for a key (font size in tenths of a point, zoom in 64ths,
// horizontal and vertical resolution); the first one of a key measures the
// font and becomes a prototype that later ones copy. Prototypes and the cue
// size measurements are shared between threads and guarded.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include "scrivel/draw/MusicMetrics.h"
#include "scrivel/draw/QtColor.h"
#include "scrivel/foundation/FontContext.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/foundation/OndrelDC.h"

namespace KE {

class CFontDescription;

// The draw modes of SetDrawMode.
enum class EDrawMode : int {
    Keep = 0,         // stores the mode only
    MusicText = 1,    // text mode, music font
    MusicScaled = 2,  // scaled mode, music font
    Text = 3,         // text mode, font untouched
    Scaled = 4,       // scaled mode, font untouched
    SongFont = 5,     // scaled mode, the song font of SelectSongFont
};

enum class EStemSide { Left, Right };
enum class ELineStyle { Solid, Dotted, Dashed };
enum class EStemDirection { Up = 1, Down = 2 };

// State bits of drawn objects that the colours and the primitives read.
constexpr DWORD kStateSelected = 0x1;
constexpr DWORD kStateHidden = 0x4;
constexpr DWORD kStateHighlighted = 0x8;
constexpr DWORD kStateSounding = 0x40;
constexpr DWORD kStatePreview = 0x2;
constexpr DWORD kStateGrey = 0x200;
constexpr DWORD kStateCurrentText = 0x800;
constexpr DWORD kStateBackground = 0x4000;

// Rest codes of DrawRest.
constexpr LONG kRestHalf = -1;
constexpr LONG kRestWhole = -2;
constexpr LONG kRestBreve = -3;

// The tie's outline: a thickness and six fractions (outer control x and y,
// outer shoulder x, inner control x and y, inner shoulder x).
struct CTieShape {
    LONG thickness = 8;
    std::array<std::array<LONG, 2>, 6> f = {{{2, 30}, {2, 5}, {1, 4}, {2, 30}, {3, 10}, {5, 16}}};
};

// One piece of an ending bracket's outline for the block regions of layout:
// the x range and how far down from the bracket's line it reaches.
struct CEndingSidePiece {
    LONG x0 = 0;
    LONG x1 = 0;
    LONG depth = 0;
};

class CScrivelDC : public COndrelDC, public CFontContext {
public:
    struct COptions {
        LONG fontSize = 80;  // tenths of a point
        LONG zoom = 64;      // 64ths
        CPoint origin;       // the creator's device offset, added by LogicalToDevice
        bool ownsPainter = false;
        bool saveState = false;  // painter state saved now, restored at the end
    };

    // Draws through a painter; the resolution is its device's. Raises error
    // 17298 when the music font cannot be had.
    CScrivelDC(QPainter* painter, const COptions& options);
    // Measures only, for a device of that resolution.
    CScrivelDC(LONG resolutionX, LONG resolutionY, const COptions& options);
    ~CScrivelDC() override;
    CScrivelDC(const CScrivelDC&) = delete;
    CScrivelDC& operator=(const CScrivelDC&) = delete;

    // Deletes every prototype; the next context of each key measures again.
    static void ReleasePrototypes();
    static int GetPrototypeCount();

    // The painter moves between threads: the UI thread detaches it before a
    // layout worker starts, the worker attaches it.
    QPainter* Detach();
    void Attach(QPainter* painter, bool owns);
    void RestoreSavedState();
    // The painter, for drawing on it directly: what the contexts of this
    // thread still hold back is drawn first, so that the order stays.
    QPainter* GetPainter();
    bool HasPainter() const { return m_painter != nullptr; }
    // Draws the glyphs and fills held back (see the private part).
    void FlushPending();
    // Holds output back across calls until FlushPending, GetPainter, a shape
    // drawn otherwise or the context's end: for whole pages, whose painter
    // outlives the context. Off, each call draws before it returns.
    void SetHoldBack(bool on);

    // ---- modes and fonts ----
    EDrawMode SetDrawMode(EDrawMode mode);
    EDrawMode GetDrawMode() const { return m_drawMode; }
    EDrawMode SelectSongFont(LONG index);
    // Returns true when the cue font was already current.
    bool SelectCueFont(bool adjustAscent);
    void SelectNormalFont();
    bool IsCue() const { return m_cue; }
    void DeviceToLogicalRect(CRect& r) const;
    void LogicalToDeviceRect(CRect& r) const;
    LONG LogToDevX(LONG x) const { return Scale(x, m_m.staffSpaceX, 64); }
    LONG LogToDevY(LONG y) const { return Scale(y, m_m.staffSpace, 64); }
    LONG DevToLogX(LONG x) const { return Scale(x, 64, m_m.staffSpaceX); }
    LONG DevToLogY(LONG y) const { return Scale(y, 64, m_m.staffSpace); }

    LONG GetFontSize() const { return m_fontSize; }
    LONG GetFontHeight() const { return m_fontHeight; }
    LONG GetZoom() const { return m_zoom; }
    LONG GetResolutionX() const { return m_resolutionX; }
    LONG GetResolutionY() const { return m_resolutionY; }
    CPoint GetOrigin() const { return m_origin; }
    CPoint GetViewportOrigin() const { return m_viewportOrigin; }
    // The metrics in force (the cue values while the cue font is current).
    const CMusicMetrics& Metrics() const { return m_m; }
    // The cue size's measurements (made on first use).
    const CCueMetrics& CueMetrics();
    // The normal music font (shared by all contexts of the key).
    QRawFont GetMusicFont() const { return m_m.normal->font; }
    LONG GetAscent() const { return m_ascent; }
    LONG GetAscentLogical() const { return m_ascentLogical; }
    bool GetOpaqueText() const { return m_opaqueText; }
    void SetOpaqueText(bool on) { m_opaqueText = on; }

    // ---- geometry ----
    LONG StaffStepToY(LONG step, bool cellTop = false) const;
    LONG StaffStepToDeviceY(LONG step, bool ascent = false) const;
    // Device y of the stem attachment of a head at the step.
    LONG StemAttachDeviceY(LONG step, EStemSide side, bool lowered) const;
    // Device x of the stem attachment of a head whose centre is at x (device);
    // farSide: the head stands on the far side of the stem.
    LONG StemAttachDeviceX(LONG x, EStemSide side, bool cue, bool farSide);
    // The same with x in and out in logical units.
    LONG StemAttachX(LONG x, EStemSide side, bool cue, bool farSide);
    static LONG SnapToSpaceMiddle(LONG y, bool upwards);

    // ---- colours ----
    COLORREF GetDrawColor(DWORD state) const;
    COLORREF GetDrawColor(const DWORD* state) const { return state ? GetDrawColor(*state) : RGB(0, 0, 0); }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    COLORREF GetTextColor() const { return m_textColor; }
    void SetColorByPitch(bool on) { m_colorByPitch = on; }
    bool GetColorByPitch() const { return m_colorByPitch; }
    void SetHandleColor(COLORREF color) { m_handleColor = color; }
    // How note heads show when their notes were played: 0 not at all, 1 a
    // filled bar, 2 an outlined bar over a grey head, 3 an outlined bar under it.
    void SetPerformanceBarMode(int mode) { m_performanceBarMode = mode; }
    int GetPerformanceBarMode() const { return m_performanceBarMode; }
    void SetVelocityLine(bool on) { m_velocityLine = on; }
    bool GetVelocityLine() const { return m_velocityLine; }
    bool IsMeasureOnly() const { return m_measureOnly; }
    DWORD GetOverrideState() const { return m_overrideState; }

    // ---- single glyphs (NoteGlyphs.cpp) ----
    // Coordinates are logical unless the name says Device; a state word with
    // bit 4 or 8 suppresses drawing; codes are one byte.
    void DrawGlyph(LONG x, LONG y, BYTE code, const DWORD* state);
    CRect GetGlyphCellRect(LONG x, LONG y, BYTE code) const;
    void DrawGlyphAtStep(LONG xDevice, LONG step, BYTE code, const DWORD* state, LONG yOffsetDevice = 0);
    CRect GetGlyphBoxAtStep(LONG x, LONG step, BYTE code, bool cue, LONG extraY);
    void DrawGlyphAtY(LONG xDevice, LONG y, BYTE code, const DWORD* state);
    void DrawGlyphStringAtY(LONG xDevice, LONG y, std::string_view codes, const DWORD* state);
    void DrawGlyphStringAtStep(LONG xDevice, LONG step, std::string_view codes, const DWORD* state);
    // A rectangle in logical units filled in the state's colour, or in a colour.
    void FillRectLogical(const CRect& rect, const DWORD* state);
    void FillRectLogical(const CRect& rect, COLORREF color);
    // A closed outline in logical units filled and outlined one pixel wide.
    void FillOutlineLogical(const QPainterPath& path, const DWORD* state);
    // A line in a colour, logical coordinates: one pixel wide, or a solid pen
    // of that width in logical units with round ends.
    void DrawPenLine(CPoint from, CPoint to, COLORREF color, LONG width = 0);
    // Text in the current font with its cell's top left at the point, in the
    // coordinates of the current mode.
    void DrawTextAt(LONG x, LONG y, std::string_view text, const DWORD* state);
    // (0, lowest top, width, highest bottom); needs draw mode 1 and a text.
    CRect MeasureGlyphString(std::string_view codes) const;
    // Width and the greatest box height of the codes.
    CSize MeasureGlyphRun(std::string_view codes) const;
    // Width in logical units of codes in the current music font.
    LONG GlyphTextWidth(std::string_view codes) const;

    // ---- note-level signs (NoteGlyphs.cpp) ----
    // x: the head's centre in device pixels; bounds in logical units.
    // The code is a stored note-head kind: outside 0..255 nothing is drawn.
    void DrawNoteheadGlyph(LONG code, bool cue, LONG step, LONG x, EStemSide side, bool farSide, char letter,
                           const DWORD* state, int pitchClass);
    CRect GetNoteheadBounds(LONG code, bool cue, LONG step, LONG x, EStemSide side, bool farSide);
    // x logical; cueOffsetRight chooses the right side's cue offset.
    void DrawAccidental(LONG code, bool cue, LONG step, bool cueOffsetRight, LONG x, const DWORD* state);
    CRect GetSymbolBounds(LONG code, bool cue, LONG step, bool cueOffsetRight, LONG x);
    // x: head centre (device); endY logical; lowered: the left point moved down.
    void DrawStem(EStemDirection direction, bool cue, bool slash, LONG flagCount, LONG x, LONG startStep, LONG endY,
                  const DWORD* state, bool lowered = false);
    CRect GetStemBounds(EStemDirection direction, bool cue, LONG x, LONG startStep, LONG endY, bool lowered = false);
    // x: head centre (device); y: the stem's end (logical).
    void DrawFlags(LONG count, EStemDirection direction, bool cue, LONG x, LONG y, const DWORD* state);
    CRect GetFlagsBounds(LONG count, EStemDirection direction, bool cue, LONG x, LONG y);
    // Device coordinates; needs the text mode.
    void DrawBeamSegment(EStemDirection direction, bool cue, LONG beamNumber, bool halfSpacing, bool shorten, LONG x0,
                         LONG y0, LONG x1, LONG y1, LONG visibleX0, LONG visibleX1, const DWORD* state);
    // x: head centre (device); y logical.
    void DrawTremolo(LONG count, EStemDirection direction, bool cue, LONG x, LONG y, const DWORD* state);
    void DrawLedgerLines(LONG step, bool cue, LONG x, EStemSide side, bool wide, const DWORD* state);
    CRect GetLedgerLineBounds(LONG step, bool cue, LONG x, EStemSide side, bool wide);
    void DrawRest(LONG restCode, LONG step, LONG dots, const DWORD* state);
    CRect GetRestBounds(LONG restCode, LONG step, LONG dots);
    LONG GetRestExtent(LONG step, EStemDirection direction, LONG restCode, LONG extra);
    void DrawDots(LONG count, LONG step, LONG x, LONG yOffset, const DWORD* state);
    CRect GetAugmentationDotBounds(LONG count, LONG step, LONG x, LONG yOffset);
    static constexpr LONG kNoArticulation = 99;
    void DrawArticulation(LONG first, LONG second, bool above, LONG x, LONG y, const DWORD* state);
    CRect GetArticulationBounds(LONG first, LONG second, bool above, LONG x, LONG y);
    static BYTE ArticulationGlyph(LONG type, bool above);
    void DrawOrnament(LONG x, LONG y, LONG type, LONG accidentalAbove, LONG accidentalBelow, const DWORD* state);
    CRect GetOrnamentBounds(LONG x, LONG y, LONG type, LONG accidentalAbove, LONG accidentalBelow);
    // Up to five fingers (a zero ends them), each with its substitute or 0.
    void DrawFingering(LONG songFontIndex, const std::array<LONG, 5>& fingers, const std::array<LONG, 5>& substitutes,
                       bool above, LONG y, const DWORD* state);
    CRect GetFingeringBounds(LONG songFontIndex, const std::array<LONG, 5>& fingers,
                             const std::array<LONG, 5>& substitutes, bool above, LONG y);
    // Logical end points; style 0 the number, 1 with a bracket.
    void DrawTuplet(LONG x0, LONG y0, LONG x1, LONG y1, LONG number, bool hookUp, LONG hookLength, LONG style,
                    const DWORD* state, LONG style2 = 1);
    CRect GetTupletBounds(LONG x0, LONG y0, LONG x1, LONG y1, LONG number, bool hookUp, LONG hookLength, LONG style);
    // A note of a value (-3 breve .. 0 quarter, 1 eighth ...) at the origin.
    void DrawNoteValue(LONG value, LONG dots, LONG tupletNumber, bool slash, const DWORD* state);
    CRect GetNoteValueBounds(LONG value, LONG dots, LONG tupletNumber, bool slash);

    // ---- staff signs (StaffSigns.cpp) ----
    // Offsets logical, base x device; the origin is the staff's top line.
    void DrawStaffLines(LONG leftOffset, LONG rightOffset, LONG lineCount, LONG leftBaseX, LONG rightBaseX,
                        const DWORD* state);
    // x, top and bottom device; dot ys device.
    void DrawBarline(LONG x, LONG top, LONG bottom, LONG type, bool dotsRight, bool dotsLeft,
                     const std::vector<LONG>& dotYs, bool leftwards, const DWORD* state);
    CRect GetBarlineExtent(LONG x, LONG top, LONG bottom, LONG type, bool dotsRight, bool dotsLeft) const;
    void DrawClef(LONG clefCode, LONG lineCount, bool cue, const DWORD* state);
    CRect GetClefBounds(LONG clefCode, LONG lineCount, bool cue);
    static bool ClefGlyphAndStep(LONG clefCode, LONG lineCount, BYTE& glyph, LONG& step);
    void DrawKeySignature(LONG count, LONG type, LONG previousCount, LONG previousType, LONG clefCode,
                          const DWORD* state);
    CRect GetKeySignatureBounds(LONG count, LONG type, LONG previousCount, LONG previousType, LONG clefCode);
    // Staff steps of the first to seventh accidental of a key under a clef.
    static const std::array<LONG, 7>& KeyPositions(LONG clefCode, bool sharps);
    void DrawMeter(const CMeterDef& meter, LONG lineCount, const DWORD* state);
    CRect MeasureMeter(const CMeterDef& meter, LONG lineCount);
    void DrawEnding(LONG songFontIndex, LONG y, LONG x0, LONG x1, WORD numberMask, bool openEnd, const DWORD* state);
    std::vector<CEndingSidePiece> AccumulateEndingSides(LONG songFontIndex, LONG x0, LONG x1, WORD numberMask,
                                                        bool openEnd);
    static std::string EndingNumberText(WORD numberMask);
    void DrawDynamic(LONG type, LONG songFontIndex, bool above, bool extraSpace, CPoint point, const DWORD* state);
    CRect MeasureDynamic(LONG type, LONG songFontIndex, bool above, bool extraSpace, CPoint point);
    static std::string DynamicText(LONG type);
    void DrawInstrumentChange(CPoint point, const DWORD* state);
    CRect GetInstrumentChangeBounds(CPoint point);
    // A small staff with the clef (and the key) filling the rectangle, device
    // pixels of the painter (ClefKeyPreview.cpp).
    static void DrawClefPreview(QPainter* painter, LONG clefCode, LONG fontSize, const QRect& rect);
    static void DrawKeyPreview(QPainter* painter, LONG count, LONG type, LONG clefCode, LONG fontSize,
                               const QRect& rect);

    // ---- curves and waves (Curves.cpp), logical units ----
    void DrawTieCurve(LONG x0, LONG x1, LONG step, LONG height, LONG yOffset, const DWORD* state,
                      const CTieShape* shape = nullptr);
    CRect GetCurveHitRect(LONG x0, LONG x1, LONG step, LONG height, LONG yOffset) const;
    // The tie's 13 outline points (a start and four cubic segments).
    std::array<CPoint, 13> TieOutline(LONG x0, LONG x1, LONG step, LONG height, LONG yOffset,
                                      const CTieShape* shape) const;
    void DrawSlur(const std::array<CPoint, 4>& bezier, const DWORD* state);
    bool SlurHitTest(const std::array<CPoint, 4>& bezier, CPoint point) const;
    std::vector<CRect> GetSlurRegionRects(const std::array<CPoint, 4>& bezier) const;
    static std::vector<CRect> GetLineBoxes(CPoint start, CPoint end, LONG minimumSize);
    void DrawTrill(LONG x, LONG y, LONG accidental, LONG endX, bool extension, bool noGlyph, const DWORD* state);
    CRect GetTrillBounds(LONG x, LONG y, LONG accidental, LONG endX, bool extension, bool noGlyph);
    CRect GetTrillWaveRect(LONG x, LONG y, LONG accidental, LONG endX, bool noGlyph);
    LONG GetTrillLeadWidth(LONG accidental, bool extension, bool noGlyph);
    void DrawWaveLine(CPoint start, CPoint end, const DWORD* state);
    // A straight line of a pen width in logical units (0: one device pixel),
    // solid, dotted or dashed, in the state colour; logical coordinates.
    void DrawStyledLine(CPoint from, CPoint to, LONG width, ELineStyle style, const DWORD* state);
    // Limits drawing to left..right (logical x) at any height until ClearClip.
    void SetClipX(LONG left, LONG right);
    void ClearClip();
    void DrawArpeggio(LONG x, LONG y, LONG length, bool arrow, const DWORD* state);
    void DrawTextAlongLine(CPoint start, CPoint end, std::string_view text, const CFontDescription& font,
                           bool transparent, const DWORD* state);
    // The points the wave primitives fill (start point, then cubic segments).
    std::vector<QPointF> TrillWavePoints(LONG x, LONG y, LONG accidental, LONG endX, bool noGlyph);
    std::vector<QPointF> WaveLinePoints(CPoint start, CPoint end) const;
    std::vector<QPointF> ArpeggioPoints(LONG x, LONG y, LONG length, bool arrow) const;

    // ---- text with glyph escapes (SymbolText.cpp), logical units ----
    void DrawSymbolText(std::string_view text, LONG x, LONG y, LONG songFontIndex, LONG glyphFontSize, LONG glyphZoom,
                        const DWORD* state);
    CRect MeasureSymbolText(std::string_view text, LONG x, LONG y, LONG songFontIndex, LONG glyphFontSize,
                            LONG glyphZoom);
    struct CMultilineExtent {
        CRect rect;
        LONG ascent = -1;  // top of the first line, at most -1
        LONG width = 0;
        LONG height = 0;
    };
    CMultilineExtent MeasureMultilineText(std::string_view text, LONG x, LONG y, LONG songFontIndex,
                                          LONG glyphFontSize);
    void DrawMultilineText(LONG x, LONG y, std::string_view text, LONG songFontIndex, LONG glyphFontSize,
                           const DWORD* state);

    // ---- COndrelDC ----
    bool IsPrinting() const override { return m_printing; }
    CPoint LogicalToDevice(const CPoint& logical) const override;
    CRect DeviceToLogical(const CRect& device) const override;
    LONG GetPixelsPerInchX() const override { return m_resolutionX; }
    CPoint SetViewportOrigin(const CPoint& device) override;
    void SetMeasureOnly(bool on) override { m_measureOnly = on; }
    void SetOverrideState(DWORD state) override { m_overrideState = state; }
    void DrawHandleSquare(const CRect& square, bool selected, bool filled) override;
    void DrawDottedFrame(const CRect& rect, DWORD colour) override;

    // ---- CFontContext ----
    void GetZoomKey(LONG key[3]) const override;
    LONG GetVerticalPixelsPerInch() const override { return m_resolutionY; }
    void GetVerticalLogicalRatio(LONG& first, LONG& second) const override;
    int SetSongFontMode(int mode) override;
    QPaintDevice* GetFontDevice() const override { return nullptr; }

    // The song font last selected (SelectSongFont), in logical units.
    const QFont& GetSongFont() const { return m_songFont; }
    LONG GetSongFontIndex() const { return m_songFontIndex; }

private:
    friend class CScrivelDCPainting;
    // Device: the painter's own transform, the viewport origin added to the
    // coordinates (what held-back output is drawn in).
    enum class EMapping { None, Device, Text, Scaled };

    // Output of one colour held back and drawn in one go: a PDF writer gives
    // every change of pen, brush or transform its own bytes, and every glyph
    // run its own text object. Shapes of one opaque colour look the same in
    // any order, so only a change of colour, a shape drawn otherwise or a
    // change of clip draws them. Device coordinates with the viewport origin
    // added.
    struct CPending {
        QColor color;
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        std::vector<QRect> rects;
        std::vector<QRectF> smoothRects;  // drawn antialiased when smooth is set
        bool smooth = false;
        std::vector<std::array<QPoint, 4>> polygons;  // aliased
        std::vector<QPainterPath> paths;              // antialiased, outlined by a one-pixel pen
        bool Empty() const {
            return glyphs.isEmpty() && rects.empty() && smoothRects.empty() && polygons.empty() && paths.empty();
        }
    };

    void Init(const COptions& options);
    void CopyFromPrototypeOrMeasure();

    // Painter helpers: device drawing relative to the viewport origin.
    // UseMapping draws what any context holds back first.
    void UseMapping(EMapping mapping);
    void ApplyMapping(EMapping mapping);
    // Draws what the context holding back output on this thread holds.
    static void DrawHeldBackOutput();
    // Makes this context the one that holds back output, in that colour.
    void HoldBack(const QColor& color);
    void QueueGlyph(const QRawFont& font, quint32 glyph, QPointF position, const QColor& color);
    void QueuePolygon(const std::array<QPoint, 4>& polygon, const QColor& color);
    void DrawGlyphDevice(LONG x, LONG baseline, BYTE code, COLORREF color);
    void DrawGlyphsDevice(LONG x, LONG baseline, std::string_view codes, COLORREF color);
    void FillDevice(LONG x, LONG y, LONG w, LONG h, COLORREF color);
    // Rectangles of one colour at once (empty ones are skipped).
    void FillDeviceRects(const QRect* rects, int count, const QColor& color);
    void LineDevice(LONG x0, LONG y0, LONG x1, LONG y1, COLORREF color);
    void FillPathLogical(const QPainterPath& path, const DWORD* state);
    void FillPathLogical(const QPainterPath& path, const QColor& color);
    void QueueRectLogical(const CRect& rect, const QColor& color);
    void FillPathScaled(const std::vector<QPointF>& points, double scale, const DWORD* state);
    const CGlyphTable& CurrentTable() const;
    // The font a table's glyphs are drawn in on the painter's device.
    QRawFont DrawingFont(const CGlyphTable& table) const;
    const std::array<CRect, 256>& CurrentBoxes();
    static bool Suppressed(const DWORD* state) { return state && (*state & (kStateHidden | kStateHighlighted)); }
    bool CanDraw(const DWORD* state) const { return m_painter && !Suppressed(state); }
    void DrawSymbolLine(std::string_view text, LONG x, LONG y, LONG songFontIndex, LONG glyphFontSize, LONG glyphZoom,
                        const DWORD* state, CRect* measured);
    void SetSongFontMetrics();

    QPainter* m_painter = nullptr;
    bool m_ownsPainter = false;
    bool m_writesPdf = false;  // the painter's engine writes a PDF
    bool m_savedState = false;
    QTransform m_baseTransform;
    EMapping m_painterMapping = EMapping::None;  // the mapping m_mappingTransform holds
    QTransform m_mappingTransform;
    CPending m_pending;
    bool m_holdBack = false;
    // After a call has queued its output.
    void Done() {
        if (!m_holdBack) FlushPending();
    }

    LONG m_fontSize = 80;
    LONG m_fontHeight = 0;
    LONG m_zoom = 64;
    LONG m_resolutionX = 96;
    LONG m_resolutionY = 96;
    bool m_printing = false;
    CPoint m_origin;
    CPoint m_viewportOrigin;
    int m_mapMode = 0;  // 1 text, 7 scaled
    EDrawMode m_drawMode = EDrawMode::Keep;
    int m_fontKind = 0;  // 1 music, 2 song
    bool m_cue = false;
    bool m_colorByPitch = false;
    int m_performanceBarMode = 0;
    bool m_velocityLine = false;
    bool m_opaqueText = false;
    bool m_measureOnly = false;
    DWORD m_overrideState = 0;
    COLORREF m_textColor = RGB(0, 0, 0);
    COLORREF m_handleColor = RGB(0, 0, 0);

    LONG m_songFontIndex = -1;
    QFont m_songFont;
    LONG m_songAscent = 0;
    LONG m_songDescent = 0;
    LONG m_songInternalLeading = 0;

    CMusicMetrics m_m;
    std::shared_ptr<const CCueMetrics> m_cueMetrics;
    LONG m_ascent = 0;
    LONG m_ascentLogical = 0;
    // The four values the cue font scales, saved while it is current.
    LONG m_savedStemThickness = 0;
    LONG m_savedStemThicknessLogical = 0;
    LONG m_savedHalfSpace = 0;
    LONG m_savedHalfSpaceLogical = 0;
};

}  // namespace KE
