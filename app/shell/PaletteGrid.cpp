/*
 * Holds the palette's content as constant tables and answers lookups into them. A caller walks a
 * tab by reading cell 0 of its row, passing that cell's bar id to the tool bar lookup for the
 * tab's buttons, then doing the same with a later cell for one button's options. The reverse
 * search goes from a tool id back to its tab and button. Bar ids are the link between grid and
 * bars, so an id changed in one table must change in the other. Nothing is modified after
 * construction, and bad input gives an empty result instead of an error.
 */
#include "app/shell/PaletteGrid.h"

#include <QHash>
#include <map>

#include "app/shell/CommandId.h"

namespace CX {

namespace {

using Cell = CPaletteGrid::CCell;

// clang-format off
const Cell kGrid[CPaletteGrid::kRows][CPaletteGrid::kCells] = {
    {{1722}, {128, "-", true}, {1790}, {317}, {1606}, {1783}, {305}, {2252}, {1709}, {1791}, {1748}, {}, {}},
    {{1743}, {1610, "-", true}, {1611}, {1609}, {1717}, {1613}, {1786}, {}, {}, {}, {}, {}, {}},
    {{1745}, {1614}, {300, "-", true}, {314}, {313}, {1603}, {1795}, {}, {}, {}, {}, {}, {}},
    {{1747}, {318, "-", true}, {1605}, {1749}, {1780}, {}, {}, {}, {}, {}, {}, {}, {}},
    {{1794}, {1799}, {1800, "-", true}, {1801}, {1802}, {1803}, {1804}, {}, {}, {}, {}, {}, {}},
    {{1879}, {1880, "Page Setup"}, {1882, "Page Text"}, {1785, "Page Layout"}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {{1813}, {1764, "-", true}, {1770}, {1769}, {1778}, {}, {}, {}, {}, {}, {}, {}, {}},
    {{2222}, {1787, "-", true}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {{2224}, {1784, "-", true}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {{1601}, {2230, "-", true}, {2231}, {2232}, {2233}, {2235}, {2236}, {}, {}, {}, {}, {}, {}},
};
// clang-format on

const char* const kTabNames[CPaletteGrid::kRows] = {
    "Notes and Rests", "Text",       "Staff Symbols", "Expressions",   "Lines",
    "Layout",          "Piano Roll", "Note Velocity", "Sound Changes", "Quorval\u2122",
};

// clang-format off
const std::map<int, std::vector<int>> kBars = {
        {1722, {CommandId::PaletteAddNotes, CommandId::NoteRuler, CommandId::ToolTie, CommandId::ToolBeam,
                CommandId::ToolOctave, CommandId::ToolAccent, CommandId::PaletteNoteHeads, CommandId::ToolRest,
                CommandId::ToolGraceNote, CommandId::ToolOrnament}},
        {1743, {CommandId::ToolLyric, CommandId::ToolText, CommandId::ToolPageText, CommandId::ToolChordName,
                CommandId::ToolRehearsal, CommandId::ToolSymbol}},
        {1745, {CommandId::ToolBracket, CommandId::ToolClef, CommandId::ToolKeySig, CommandId::ToolMeter,
                CommandId::ToolBarline, CommandId::ToolRebar}},
        {1747, {CommandId::ToolDynamic, CommandId::ToolHairpin, CommandId::ToolSlur, CommandId::ToolPedal}},
        {1794, {CommandId::LineSolid, CommandId::LineDotted, CommandId::LineDashed, CommandId::LineWave,
                CommandId::LineGlissando, CommandId::LinePortamento}},
        {1879, {CommandId::FilePageSetup, CommandId::ToolPageTextAlt, CommandId::ToolLayout}},
        {1813, {CommandId::PianoRollEditBoth, CommandId::PianoRollEditAsWritten, CommandId::PianoRollEditAsPerformed, 0,
                CommandId::PianoRollAdjustDurations}},
        {2222, {CommandId::PaletteVelocity}},
        {2224, {CommandId::ToolInstrumentSound}},
        {1601, {CommandId::GraphTypeTempo, CommandId::GraphTypeVolume, CommandId::GraphTypePan,
                CommandId::GraphTypePitchBend, CommandId::GraphTypeSustainPedal, CommandId::GraphTypeControllerType,
                CommandId::GraphTypeSeventh}},
        {128, {CommandId::NoteSequential, CommandId::NoteCut, 0, CommandId::NoteValueWhole, CommandId::NoteValueHalf,
               CommandId::NoteValueQuarter, CommandId::NoteValueEighth, CommandId::NoteValueSixteenth,
               CommandId::NoteValueThirtySecond, CommandId::NoteValueSixtyFourth, 0, CommandId::NoteNoDot,
               CommandId::NoteOneDot, CommandId::NoteTwoDots, 0, CommandId::NoteNoTuplet, CommandId::NoteTriplet,
               CommandId::NoteQuintuplet, CommandId::NoteTripletDoubleFirst, 0, CommandId::NoteDoubleFlat,
               CommandId::NoteFlat, CommandId::NoteNatural, CommandId::NoteSharp, CommandId::NoteDoubleSharp,
               CommandId::NoteRemoveAccidental, CommandId::NoteAddCourtesy, CommandId::NoteRemoveCourtesy,
               CommandId::NoteRespell, 0, CommandId::NoteSingleVoice, CommandId::NoteUpperVoice,
               CommandId::NoteLowerVoice}},
        {1790, {CommandId::PaletteAddNotes, CommandId::NoteSequential, CommandId::NoteCut, CommandId::ToolRest, 0,
                CommandId::ViewRulerSpacingUp, CommandId::ViewRulerSpacingDown, 0, CommandId::NoteRulerEighth,
                CommandId::NoteRulerSixteenth, CommandId::NoteRulerThirtySecond, CommandId::NoteRulerSixtyFourth}},
        {317, {CommandId::NoteAddTie, 0, CommandId::TieDelete, 0, CommandId::NoteCollapseTie, 0, CommandId::TieArcUp,
               CommandId::TieArcDown, CommandId::TieArcDefault}},
        {1606, {CommandId::BeamRight, CommandId::BeamLeft, CommandId::BeamBoth, CommandId::BeamFewerLeft,
                CommandId::BeamFewerRight, CommandId::BeamFlags, CommandId::BeamDefault}},
        {1783, {CommandId::Octave8va, CommandId::Octave8vb, CommandId::Octave15ma, 0, CommandId::OctaveStartPrevious,
                CommandId::OctaveStartNext, 0, CommandId::OctaveEndNext, CommandId::OctaveEndPrevious}},
        {305, {CommandId::AccentStaccatoReplace, CommandId::AccentStaccato, CommandId::AccentLight,
               CommandId::AccentTenuto, CommandId::AccentMedium, CommandId::AccentStrong, CommandId::AccentHarmonic,
               CommandId::AccentSnapPizzicato, CommandId::AccentDownBow, CommandId::AccentUpBow,
               CommandId::AccentFermata, CommandId::AccentSquareFermata, 0, CommandId::AccentAtNoteHead,
               CommandId::AccentAtStem}},
        {2252, {CommandId::NoteHeadNormal, CommandId::NoteHeadDiamond, CommandId::NoteHeadTriangle,
                CommandId::NoteHeadX, CommandId::NoteHeadPlus, CommandId::NoteHeadSquare}},
        {1709, {CommandId::RestValueWhole, CommandId::RestValueHalf, CommandId::RestValueQuarter,
                CommandId::RestValueEighth, CommandId::RestValueSixteenth, CommandId::RestValueThirtySecond,
                CommandId::RestValueSixtyFourth, 0, CommandId::RestOneDot, 0, CommandId::RestNoTuplet,
                CommandId::RestTriplet, CommandId::RestQuintuplet, 0, CommandId::NoteDivideTuplet,
                CommandId::NoteJoinTuplets, 0, CommandId::NoteSingleVoice, CommandId::NoteUpperVoice,
                CommandId::NoteLowerVoice, 0, CommandId::ViewCollapseMultiMeasureRests, 0, CommandId::RestRevealHidden,
                CommandId::RestToggleHidden}},
        {1791, {CommandId::ViewShowOrnaments, 0, CommandId::GraceToNormal, CommandId::NoteDeleteGraceNote, 0,
                CommandId::GraceBorrowLeft, CommandId::GraceBorrowRight, 0, CommandId::GraceSlurToggle, 0,
                CommandId::GraceSlash, CommandId::GraceNoSlash, 0, CommandId::GraceStemAuto, CommandId::GraceStemUp,
                CommandId::GraceStemDown, 0, CommandId::GraceSixteenth, CommandId::GraceThirtySecond,
                CommandId::GraceSixtyFourth, 0, CommandId::GraceNoTuplet, CommandId::GraceTriplet,
                CommandId::GraceQuintuplet}},
        {1748, {CommandId::ViewShowOrnaments, 0, CommandId::OrnamentToNormalNotes, CommandId::OrnamentDeletePerformance,
                0, CommandId::OrnamentTrill, CommandId::OrnamentTrillWavy, CommandId::OrnamentTurnAt,
                CommandId::OrnamentTurnAfter, CommandId::OrnamentMordentDown, CommandId::OrnamentMordentUp,
                CommandId::OrnamentArpeggioUp, CommandId::OrnamentArpeggioDown, CommandId::OrnamentTremoloOne,
                CommandId::OrnamentTremoloTwo, 0, CommandId::OrnamentAccidentalDialog, 0,
                CommandId::OrnamentPlayedEighth, CommandId::OrnamentPlayedSixteenth,
                CommandId::OrnamentPlayedThirtySecond, CommandId::OrnamentPlayedSixtyFourth, 0,
                CommandId::OrnamentPlayedNoTuplet, CommandId::OrnamentPlayedTriplet,
                CommandId::OrnamentPlayedQuintuplet}},
        {1610, {CommandId::ViewShowLyrics, 0, CommandId::TextFontProperties, CommandId::TextDefaultFonts, 0,
                CommandId::TextLarger, CommandId::TextSmaller, 0, CommandId::TextBold, CommandId::TextItalic, 0,
                CommandId::LyricNext, CommandId::LyricPrevious, 0, CommandId::LyricShiftRight,
                CommandId::LyricShiftLeft, 0, CommandId::LyricShiftFollowingRight, CommandId::LyricShiftFollowingLeft,
                0, CommandId::LyricSpaceTip, CommandId::LyricHyphenBreak, 0, CommandId::LyricRevealHidden,
                CommandId::LyricHideSelected, 0, CommandId::ViewKaraokeLineBreaks, CommandId::LyricPageBreakSlash,
                CommandId::LyricLineBreakSlash, CommandId::LyricsAddKaraokeLineBreaks}},
        {1611, {CommandId::TextMixedText, 0, CommandId::TextFontProperties, CommandId::TextDefaultFonts, 0,
                CommandId::TextLarger, CommandId::TextSmaller, 0, CommandId::TextBold, CommandId::TextItalic, 0,
                CommandId::TextAlignTop, CommandId::TextAlignBottom}},
        {1609, {CommandId::ToolLayout, 0, CommandId::PageTextFieldPage, CommandId::PageTextFieldTitle,
                CommandId::PageTextFieldFile, CommandId::PageTextFieldPart, CommandId::PageTextFieldDate, 0,
                CommandId::TextFontProperties, CommandId::TextDefaultFonts, 0, CommandId::TextLarger,
                CommandId::TextSmaller, 0, CommandId::TextBold, CommandId::TextItalic, 0,
                CommandId::PageTextFirstPageOnly, CommandId::PageTextAllPages, CommandId::PageTextAllButFirst,
                CommandId::PageTextLeftPages, CommandId::PageTextRightPages, 0, CommandId::PageTextLeftJustify,
                CommandId::PageTextCentre, CommandId::PageTextRightJustify, 0, CommandId::TextAlignTop,
                CommandId::TextAlignBottom}},
        {1717, {CommandId::ViewShowChordNames, 0, CommandId::ChordDialog, CommandId::StaffTranscribeChordNames,
                CommandId::StaffChordNameDisplayStyles, 0, CommandId::TextFontProperties, CommandId::TextLarger,
                CommandId::TextSmaller, CommandId::TextBold, CommandId::TextItalic, CommandId::TextDefaultFonts, 0,
                CommandId::ChordRaiseSpelling, CommandId::ChordLowerSpelling, 0, CommandId::ChordNext,
                CommandId::ChordPrevious, 0, CommandId::ChordShiftRight, CommandId::ChordShiftLeft}},
        {1613, {CommandId::ViewShowRehearsalMarks, 0, CommandId::TextFontProperties, CommandId::TextDefaultFonts, 0,
                CommandId::TextLarger, CommandId::TextSmaller, 0, CommandId::TextBold, CommandId::TextItalic}},
        {1786, {CommandId::SymbolSet, 0, CommandId::TextLarger, CommandId::TextSmaller}},
        {1614, {CommandId::ViewShowBrackets, 0, CommandId::BracketBrace, CommandId::BracketBracket, 0,
                CommandId::BracketGroupNames}},
        {300, {CommandId::ClefTreble, CommandId::ClefBass, CommandId::ClefAlto, CommandId::ClefTenor,
               CommandId::ClefTreble8va, CommandId::ClefTreble8vb}},
        {314, {CommandId::KeySigChange, 0, CommandId::StaffShowConcertPitches, CommandId::StaffShowTransposedPitches}},
        {313, {CommandId::MeterChange, 0, CommandId::MeterScale}},
        {1603, {CommandId::BarlineInsert, CommandId::BarlineShift, 0, CommandId::BarlineSingle,
                CommandId::BarlineDouble, CommandId::BarlineDotted, CommandId::BarlineDashed, CommandId::BarlineStart,
                CommandId::BarlineEnd, CommandId::BarlineEndAndStart, 0, CommandId::BarlineStartRepeat,
                CommandId::BarlineEndRepeat, CommandId::StaffRepetitionInstructions, 0, CommandId::BarlineEnding}},
        {1795, {CommandId::RebarBeatMode, 0, CommandId::RebarRecord, CommandId::RebarMakeEditable, 0,
                CommandId::RebarSetMeter, 0, CommandId::RebarDelete, CommandId::RebarDeleteAll, 0,
                CommandId::RebarSelectPrevious, CommandId::RebarSelectNext, CommandId::RebarToPreviousNote,
                CommandId::RebarToNextNote, CommandId::RebarLeft, CommandId::RebarRight, 0,
                CommandId::RebarShowAdjusted, CommandId::RebarFinalize, 0, CommandId::CalibrateDeviceDelay}},
        {318, {CommandId::DynamicPPPP, CommandId::DynamicPPP, CommandId::DynamicPP, CommandId::DynamicP, 0,
               CommandId::DynamicMP, CommandId::DynamicMF, 0, CommandId::DynamicF, CommandId::DynamicFF,
               CommandId::DynamicFFF, CommandId::DynamicFFFF, 0, CommandId::DynamicSP, CommandId::DynamicSF,
               CommandId::DynamicSFZ, CommandId::DynamicFZ, CommandId::DynamicFP, 0, CommandId::DynamicCresc,
               CommandId::DynamicDim, 0, CommandId::DynamicAboveChord, CommandId::DynamicBelowChord,
               CommandId::DynamicAboveStaff, CommandId::DynamicBelowStaff, CommandId::DynamicBetweenStaves}},
        {1605, {CommandId::HairpinCrescendo, CommandId::HairpinDecrescendo, 0, CommandId::HairpinCenter, 0,
                CommandId::HairpinStartPrevious, CommandId::HairpinStartNext, 0, CommandId::HairpinEndNext,
                CommandId::HairpinEndPrevious}},
        {1749, {CommandId::SlurAcross, CommandId::SlurPair, CommandId::SlurAccentAndSlur, 0, CommandId::SlurFitAbove,
                CommandId::SlurFitBelow, 0, CommandId::SlurMoveUp, CommandId::SlurMoveDown, 0, CommandId::SlurMoveLeft,
                CommandId::SlurMoveRight, 0, CommandId::SlurBowOut, CommandId::SlurBowIn, 0,
                CommandId::SlurStartPrevious, CommandId::SlurStartNext, 0, CommandId::SlurEndNext,
                CommandId::SlurEndPrevious}},
        {1780, {CommandId::PedalBracket, CommandId::PedalText, 0, CommandId::PedalStartPrevious,
                CommandId::PedalStartNext, 0, CommandId::PedalEndNext, CommandId::PedalEndPrevious, 0,
                CommandId::PedalShowGraph, CommandId::PedalCreatePerformance, CommandId::PedalConvertToMarks}},
        {1880, {CommandId::FilePageSetup}},
        {1785, {CommandId::LayoutFreeze, 0, CommandId::LayoutSelectMode, CommandId::LayoutBarsPerLine,
                CommandId::LayoutSystemBreak, CommandId::LayoutKeepMeasure, 0, CommandId::LayoutPageBreak,
                CommandId::LayoutKeepSystem, 0, CommandId::LayoutDefault, 0, CommandId::ViewFontSizeUp,
                CommandId::ViewFontSizeDown, 0, CommandId::ViewSpacingUpLarge, CommandId::ViewSpacingDownLarge, 0,
                CommandId::ViewSpacingUpSmall, CommandId::ViewSpacingDownSmall}},
        {1764, {CommandId::NoteAttackLeftButton1, CommandId::NoteAttackRightButton1, 0,
                CommandId::NoteDurationDecreaseButton1, CommandId::NoteDurationIncreaseButton1, 0,
                CommandId::NoteShiftLeftButton1, CommandId::NoteShiftRightButton1, 0, CommandId::NoteSnapAttack,
                CommandId::NoteSnapRelease, CommandId::NoteSnapBoth}},
        {1770, {CommandId::NoteAttackLeftButton2, CommandId::NoteAttackRightButton2, 0,
                CommandId::NoteDurationDecreaseButton2, CommandId::NoteDurationIncreaseButton2, 0,
                CommandId::NoteShiftLeftButton2, CommandId::NoteShiftRightButton2, 0, CommandId::NoteSnapAttack,
                CommandId::NoteSnapRelease, CommandId::NoteSnapBoth, 0, CommandId::NoteCombineChord}},
        {1769, {CommandId::NoteAttackLeftButton3, CommandId::NoteAttackRightButton3, 0,
                CommandId::NoteDurationDecreaseButton3, CommandId::NoteDurationIncreaseButton3, 0,
                CommandId::NoteShiftLeftButton3, CommandId::NoteShiftRightButton3, 0, CommandId::NoteSnapAttack,
                CommandId::NoteSnapRelease, CommandId::NoteSnapBoth}},
        {1778, {CommandId::PianoRollDurationAdjustment, 0, CommandId::NoteSaveAdjustments,
                CommandId::NoteApplyAdjustments}},
        {1787, {CommandId::NoteLouder, CommandId::NoteSofter, 0, CommandId::NoteCrescendo, CommandId::NoteDiminuendo, 0,
                CommandId::NoteContrastUp, CommandId::NoteContrastDown, 0, CommandId::NoteConstantVelocityButton}},
        {1784, {CommandId::ViewShowInstrumentSoundChanges, 0, CommandId::InstrumentEditSound, 0,
                CommandId::TextFontProperties, CommandId::TextDefaultFonts, 0, CommandId::TextLarger,
                CommandId::TextSmaller, 0, CommandId::TextBold, CommandId::TextItalic, 0,
                CommandId::InstrumentShiftRight, CommandId::InstrumentShiftLeft}},
        {1882, {CommandId::ToolLayout, 0, CommandId::PageTextFieldPage, CommandId::PageTextFieldTitle,
                CommandId::PageTextFieldFile, CommandId::PageTextFieldPart, CommandId::PageTextFieldDate,
                CommandId::PageTextFieldTime, 0, CommandId::TextFontProperties, CommandId::TextDefaultFonts, 0,
                CommandId::TextLarger, CommandId::TextSmaller, 0, CommandId::TextBold, CommandId::TextItalic, 0,
                CommandId::PageTextFirstPageOnly, CommandId::PageTextAllPages, CommandId::PageTextAllButFirst,
                CommandId::PageTextLeftPages, CommandId::PageTextRightPages, 0, CommandId::PageTextLeftJustify,
                CommandId::PageTextCentre, CommandId::PageTextRightJustify, 0, CommandId::TextAlignTop,
                CommandId::TextAlignBottom}},
        {1800, {CommandId::LineDynamicsAbove, CommandId::LineDynamicsBelow, CommandId::LineDynamicsCentred, 0,
                CommandId::LineCenterHorizontally, CommandId::LineCenterVertically, 0, CommandId::LineStartPrevious,
                CommandId::LineStartNext, 0, CommandId::LineEndNext, CommandId::LineEndPrevious}},
        {1801, {CommandId::LineDynamicsAbove, CommandId::LineDynamicsBelow, CommandId::LineDynamicsCentred, 0,
                CommandId::LineCenterHorizontally, CommandId::LineCenterVertically, 0, CommandId::LineStartPrevious,
                CommandId::LineStartNext, 0, CommandId::LineEndNext, CommandId::LineEndPrevious}},
        {1802, {CommandId::LineDynamicsAbove, CommandId::LineDynamicsBelow, CommandId::LineDynamicsCentred, 0,
                CommandId::LineCenterHorizontally, CommandId::LineCenterVertically, 0, CommandId::LineStartPrevious,
                CommandId::LineStartNext, 0, CommandId::LineEndNext, CommandId::LineEndPrevious}},
        {1803, {CommandId::LineDynamicsAbove, CommandId::LineDynamicsBelow, CommandId::LineDynamicsCentred, 0,
                CommandId::LineCenterHorizontally, CommandId::LineCenterVertically, 0, CommandId::LineStartPrevious,
                CommandId::LineStartNext, 0, CommandId::LineEndNext, CommandId::LineEndPrevious}},
        {1804, {CommandId::LineDynamicsAbove, CommandId::LineDynamicsBelow, CommandId::LineDynamicsCentred, 0,
                CommandId::LineCenterHorizontally, CommandId::LineCenterVertically, 0, CommandId::LineStartPrevious,
                CommandId::LineStartNext, 0, CommandId::LineEndNext, CommandId::LineEndPrevious}},
        {1799, {CommandId::LineDynamicsAbove, CommandId::LineDynamicsBelow, CommandId::LineDynamicsCentred, 0,
                CommandId::LineCenterHorizontally, CommandId::LineCenterVertically, 0, CommandId::LineStartPrevious,
                CommandId::LineStartNext, 0, CommandId::LineEndNext, CommandId::LineEndPrevious, 0,
                CommandId::LineDashed}},
        {2230, {CommandId::GraphCurve, CommandId::GraphLine, CommandId::GraphConstant, CommandId::GraphErase,
                CommandId::GraphNumericValue}},
        {2231, {CommandId::GraphCurve, CommandId::GraphLine, CommandId::GraphConstant, CommandId::GraphErase,
                CommandId::GraphNumericValue}},
        {2232, {CommandId::GraphCurve, CommandId::GraphLine, CommandId::GraphConstant, CommandId::GraphErase,
                CommandId::GraphNumericValue}},
        {2233, {CommandId::GraphCurve, CommandId::GraphLine, CommandId::GraphConstant, CommandId::GraphErase,
                CommandId::GraphNumericValue}},
        {2235, {CommandId::GraphCurve, CommandId::GraphLine, CommandId::GraphConstant, CommandId::GraphErase,
                CommandId::GraphNumericValue}},
        {2236, {CommandId::GraphCurve, CommandId::GraphLine, CommandId::GraphConstant, CommandId::GraphErase,
                CommandId::GraphNumericValue}},
};
// clang-format on

const QHash<int, const char*>& Tips() {
    // Built on the first call and kept for the rest of the run, so later lookups pay only for the
    // hash search. The entries cover the commands in the ten tab bars, those named by cell 0 of
    // each row. A command added to one of those bars needs an entry here too, or its button gets
    // an empty tip. The values are string literals, so the stored pointers stay valid and nobody
    // has to free them.
    static const QHash<int, const char*> tips = {
        {CommandId::PaletteAddNotes, "Add notes (Shift + N)"},
        {CommandId::NoteRuler, "Set note ruler interval (ru)"},
        {CommandId::ToolTie, "Add ties (Shift + T)"},
        {CommandId::ToolBeam, "Add beams between notes (Shift + B)"},
        {CommandId::ToolOctave, "Add octave lines"},
        {CommandId::ToolAccent, "Add accents and articulations (Shift + A)"},
        {CommandId::PaletteNoteHeads, "Change notehead types (Shift + H)"},
        {CommandId::ToolRest, "Add rests (Shift + R)"},
        {CommandId::ToolGraceNote, "Add grace notes (Shift + G)"},
        {CommandId::ToolOrnament, "Add ornaments (Shift + O)"},
        {CommandId::ToolLyric, "Add lyrics (Shift + L)"},
        {CommandId::ToolText, "Add freely located text (Shift + F)"},
        {CommandId::ToolPageText, "Add page text"},
        {CommandId::ToolChordName, "Add chord names (Shift + C)"},
        {CommandId::ToolRehearsal, "Add rehearsal marks"},
        {CommandId::ToolSymbol, "Add special symbols (dollar $ or percent %)"},
        {CommandId::ToolBracket, "Add braces and brackets { or ["},
        {CommandId::ToolClef, "Add clefs(Shift + C)"},
        {CommandId::ToolKeySig, "Add key signature (Shift + K)"},
        {CommandId::ToolMeter, "Add meter (Shift + M)"},
        {CommandId::ToolBarline, "Add barlines ( | )"},
        {CommandId::ToolRebar, "Move barlines"},
        {CommandId::ToolDynamic, "Add dynamic marks (Shift + D)"},
        {CommandId::ToolHairpin, "Add crescendo and diminuendo hairpins < or >"},
        {CommandId::ToolSlur, "Add slurs (Shift + S)"},
        {CommandId::ToolPedal, "Add sustain pedal marks"},
        {CommandId::LineSolid, "Add solid lines"},
        {CommandId::LineDotted, "Add dotted lines"},
        {CommandId::LineDashed, "Add dashed lines"},
        {CommandId::LineWave, "Add wavy lines"},
        {CommandId::LineGlissando, "Add wavy lines with glissando text"},
        {CommandId::LinePortamento, "Add wavy lines with portamento text"},
        {CommandId::FilePageSetup, "Page Setup (qpgs)"},
        {CommandId::ToolPageTextAlt, "Add page text"},
        {CommandId::ToolLayout, "Page layout (Shift + P, maybe twice)"},
        {CommandId::PianoRollEditBoth, "Edit both written and performed timing"},
        {CommandId::PianoRollEditAsWritten, "Edit written attacks and durations"},
        {CommandId::PianoRollEditAsPerformed, "Edit performed attacks and durations"},
        {CommandId::PianoRollAdjustDurations, "Save and apply note duration adjustments (da)"},
        {CommandId::PaletteVelocity, "Edit note loudness/velocity (Shift + V)"},
        {CommandId::ToolInstrumentSound, "Instrument Sound Change (Shift + I)"},
        {CommandId::GraphTypeTempo, "Tempo"},
        {CommandId::GraphTypeVolume, "Volume"},
        {CommandId::GraphTypePan, "Pan"},
        {CommandId::GraphTypePitchBend, "Pitch bend"},
        {CommandId::GraphTypeSustainPedal, "Sustain pedal"},
        {CommandId::GraphTypeControllerType, "Controller"},
        {CommandId::GraphTypeSeventh, "Controller type"},
    };
    // Hands out the table by const reference: a lookup does not copy the hash, and callers cannot
    // add entries to it.
    return tips;
}

}  // namespace

// Reads one grid slot, and accepts any pair of ints. The reference points at static data, so
// callers may keep it without copying. An empty cell has barId 0, which is the test to use,
// because its caption is "-" just like that of many filled cells. Filled cells sit at the left of
// each row without gaps, so a walk along a row can stop at the first barId 0. In row 3, for
// example, cells 0 to 4 are filled and cell 5 ends the walk.
const CPaletteGrid::CCell& CPaletteGrid::Cell(int row, int cell) {
    // Static because the function returns a reference, which would dangle if this were an ordinary
    // local. The const object can be declared without an initializer only because each field of
    // CCell has a default value; a new field without one would stop this line from compiling.
    static const CCell empty;
    // Both indexes are signed, so negatives need their own test. The last valid pair is row 9,
    // cell 12; Cell(10, 0) and Cell(0, 13) both end here. The test must come before the array
    // access, since indexing outside kGrid is undefined behaviour. The caller cannot tell an
    // out-of-range request from an unused slot such as Cell(0, 11), as both have the same field
    // values.
    if (row < 0 || row >= kRows || cell < 0 || cell >= kCells) return empty;
    // The array bounds come from kRows and kCells, so an initializer that is too long fails to
    // compile, while a short one is silently filled up with empty cells. Fields are set by
    // position: a default cell spells out "-" merely to reach the third field. Nine rows mark one
    // default cell and row 5 marks none, so code looking for a default must cope with finding
    // nothing. The default is not always the first button either: in row 4 it is cell 2, which is
    // button 1.
    return kGrid[row][cell];
}

// Names a tab by its row number, the same number that Cell takes and FindCell reports. The names
// live in an array parallel to kGrid, matched by position alone, so moving a row in one table
// without the other would put the wrong name on a tab.
QString CPaletteGrid::TabName(int row) {
    return row >= 0 && row < kRows ? QString::fromUtf8(kTabNames[row]) : QString();
}

// Serves tab bars and option bars alike, since both kinds share one map and one id space; an id
// can therefore be used for one bar only. The barId of a filled cell can be passed straight in,
// because each nonzero id in the grid has an entry. Zeros in the result are separators and must be
// skipped when matching commands to buttons: bar 1813 has five entries but four buttons, so button
// 3 is the entry at index 4.
const std::vector<int>& CPaletteGrid::ToolBar(int barId) {
    // Shared by all failed lookups. It is static so that the returned reference outlives the call,
    // and const so that no caller can put commands into it and thereby change what later failed
    // lookups return.
    static const std::vector<int> none;
    // A search with find leaves the map alone and lets a missing id be handled as a normal case,
    // where at() would throw. The map is const, so operator[] would not even compile. Unlike
    // kGrid, the map is filled at run time during static initialization, so this function must not
    // be called from the initializer of a global in another source file, which may run before the
    // map exists.
    auto it = kBars.find(barId);
    // An empty cell's id 0 has no entry, so it takes the first branch and gives a bar without
    // commands; callers need no special test before asking. Both branches name existing const
    // vectors of the same type, so the conditional yields a reference to one of them. If either
    // branch were a temporary, the result would be a copy and the returned reference would dangle.
    return it == kBars.end() ? none : it->second;
}

// Looks the tip up by command alone, without regard to the bar the command is shown in. Some tab
// commands also appear among the options, such as LineDashed in bar 1799, and they get the same
// tip there. Option commands that are not on a tab, such as NoteLouder, have no tip, so callers
// should expect an empty string often and treat it as normal.
QString CPaletteGrid::CommandTip(int command) {
    // The null default marks a command without an entry. Using value() keeps the shared table
    // unchanged for unknown commands, and one search gives both the answer and whether there was
    // one.
    const char* tip = Tips().value(command, nullptr);
    // Each call builds a new QString from the literal, so the caller owns the result and may
    // change it freely.
    return tip ? QString::fromUtf8(tip) : QString();
}

// Works backwards from a tool id to the place where its button sits, for example to show the right
// tab for a tool. FindCell(305) scans row 0, meets the id in cell 6 and reports row 0, button 5,
// which is ToolAccent in that row's tab bar 1722. The ids in the grid are all different, so the
// first match is the only one; a duplicate added later would never be found.
bool CPaletteGrid::FindCell(int toolId, int& row, int& button) {
    // Cells are visited row by row, starting at cell 1 because cell 0 holds the tab's own bar and
    // is not a button. Searching for 1722 therefore fails although the id is in the grid. The test
    // for a nonzero barId keeps a search for tool id 0 from matching the first unused slot, which
    // would be cell 11 of row 0.
    for (int r = 0; r < kRows; ++r)
        for (int c = 1; c < kCells; ++c)
            if (kGrid[r][c].barId != 0 && kGrid[r][c].barId == toolId) {
                // The outputs are written only once a match is certain, so a failed search leaves
                // the caller's variables as they were.
                row = r;
                // Buttons count from 0 while their cells start at 1, so the result lies between 0
                // and 11, and passing it back to Cell needs the 1 added again. The number also
                // ignores separators: FindCell(1778) gives row 6, button 3, but index 3 of bar
                // 1813 is a separator and the button's command is at index 4.
                button = c - 1;
                // Leaves both loops at once; a break would end only the inner one and let the
                // search run on through the remaining rows.
                return true;
            }
    // Reached for id 0, for the ten tab bar ids and for ids that are not in the grid. Callers must
    // check the result before using row and button, which still hold whatever they held before the
    // call.
    return false;
}

}  // namespace CX
