/*
 * Holds the note tool's table of typed texts and the data of the commands that need a number, with
 * two lookups over that data. A typed text leads to a command id; for a numeric one,
 * MenuCommandOfTyped gives the menu command of the same effect, and NumericEntry gives that
 * command's prompt, starting value and limits. The tables are joined by command ids alone, so a
 * new numeric command may need a row in each of them. Everything here is constant data: the
 * lookups change nothing, and the pointers and references they return stay valid until the program
 * exits.
 */
#include "app/tools/ToolTypedCommands.h"

#include <iterator>

#include "app/shell/CommandId.h"

namespace CX {

// Several texts may lead to one command, so a command id does not identify a single row: "b" and
// "f" both give NoteFlat, and ".", "1." and "1d" all give NoteOneDot. In the rows of the NoteTyped
// commands the # holds the place of a number, so v=80 belongs to "v=#" and d+30 to "d+#". In "#"
// and "d#" it is the sharp sign itself, so the character alone does not tell a numeric row from a
// plain one.
const std::vector<STypedCommand>& CToolTypedCommands::NoteTool() {
    // Being a function-local static, the table is built on the first call and shared by later
    // ones. Callers get a reference to that one vector and may keep it, but cannot change it.
    static const std::vector<STypedCommand> table = {
        {"11", CommandId::NoteValueWhole},
        {"22", CommandId::NoteValueHalf},
        {"4", CommandId::NoteValueQuarter},
        {"8", CommandId::NoteValueEighth},
        {"16", CommandId::NoteValueSixteenth},
        {"32", CommandId::NoteValueThirtySecond},
        {"64", CommandId::NoteValueSixtyFourth},
        {"0.", CommandId::NoteNoDot},
        {".", CommandId::NoteOneDot},
        {"1.", CommandId::NoteOneDot},
        {"2.", CommandId::NoteTwoDots},
        {"0d", CommandId::NoteNoDot},
        {"1d", CommandId::NoteOneDot},
        {"2d", CommandId::NoteTwoDots},
        {"00", CommandId::NoteNoTuplet},
        {"33", CommandId::NoteTriplet},
        {"3s", CommandId::NoteTripletDoubleFirst},
        {"55", CommandId::NoteQuintuplet},
        {"dt", CommandId::NoteDivideTuplet},
        {"jt", CommandId::NoteJoinTuplets},
        {"sv", CommandId::NoteSingleVoice},
        {"uv", CommandId::NoteUpperVoice},
        {"lv", CommandId::NoteLowerVoice},
        {"ul", CommandId::NoteUpLower},
        {"uu", CommandId::NoteUpUpper},
        {"us", CommandId::NoteUpSingle},
        {"du", CommandId::NoteDownUpper},
        {"dl", CommandId::NoteDownLower},
        {"ds", CommandId::NoteDownSingle},
        {"hn", CommandId::NoteHeadNormal},
        {"hd", CommandId::NoteHeadDiamond},
        {"hh", CommandId::NoteHeadDiamond},
        {"hx", CommandId::NoteHeadX},
        {"h+", CommandId::NoteHeadPlus},
        {"hs", CommandId::NoteHeadSquare},
        {"ht", CommandId::NoteHeadTriangle},
        {"ra", CommandId::NoteRemoveAccidental},
        {"na", CommandId::NoteNatural},
        {"b", CommandId::NoteFlat},
        {"f", CommandId::NoteFlat},
        {"#", CommandId::NoteSharp},
        {"ss", CommandId::NoteSharp},
        {"db", CommandId::NoteDoubleFlat},
        {"df", CommandId::NoteDoubleFlat},
        {"d#", CommandId::NoteDoubleSharp},
        {"ds", CommandId::NoteDoubleSharp},
        {"x", CommandId::NoteDoubleSharp},
        {"ca", CommandId::NoteAddCourtesy},
        {"(", CommandId::NoteAddCourtesy},
        {"rc", CommandId::NoteRemoveCourtesy},
        {"sp", CommandId::NoteRespell},
        {"sl", CommandId::ViewShowLoudness},
        {"la", CommandId::NoteAverage},
        {"ls", CommandId::NoteConstantVelocity},
        {"9", CommandId::NoteConstantVelocityButton},
        {"ti", CommandId::NoteAddTie},
        {"=", CommandId::NoteAddTie},
        {"ct", CommandId::NoteCollapseTie},
        {"pn", CommandId::PianoRollEditBoth},
        {"np", CommandId::PianoRollEditBoth},
        {"en", CommandId::PianoRollEditAsWritten},
        {"ep", CommandId::PianoRollEditAsPerformed},
        {"da", CommandId::PianoRollAdjustDurations},
        {"el", CommandId::PianoRollEditLocking},
        {"lp", CommandId::NoteLockPerformance},
        {"up", CommandId::NoteUnlockPerformance},
        {"cnr", CommandId::RegionSelectionToRegion},
        {"crn", CommandId::RegionConvertToNotes},
        {"sda", CommandId::NoteSaveAdjustments},
        {"ada", CommandId::NoteApplyAdjustments},
        {"eda", CommandId::PianoRollDurationAdjustment},
        {"cro", CommandId::RegionRemoveRestsAndOverlaps},
        {"rr", CommandId::RegionRemoveRests},
        {"r16r", CommandId::RegionRemoveRestsSmallerThan16th},
        {"r8r", CommandId::RegionRemoveRestsSmallerThan8th},
        {"r4r", CommandId::RegionRemoveRestsSmallerThanQuarter},
        {"r2r", CommandId::RegionRemoveRestsSmallerThanHalf},
        {"ro", CommandId::RegionRemoveOverlaps},
        {"rsn", CommandId::RegionRemoveInaudibleNotes},
        {"sn", CommandId::NoteSequential},
        {"cut", CommandId::NoteCut},
        {"ru", CommandId::NoteRuler},
        {"tr", CommandId::OrnamentTrill},
        {"t~", CommandId::OrnamentTrillWavy},
        {"mu", CommandId::OrnamentMordentUp},
        {"md", CommandId::OrnamentMordentDown},
        {"tu", CommandId::OrnamentTurnAt},
        {"ta", CommandId::OrnamentTurnAfter},
        {"au", CommandId::OrnamentArpeggioUp},
        {"ad", CommandId::OrnamentArpeggioDown},
        {"1t", CommandId::OrnamentTremoloOne},
        {"2t", CommandId::OrnamentTremoloTwo},
        {"tgn", CommandId::GraceTranscribe},
        {"ac", CommandId::OrnamentAccidentalDialog},
        {"gr", CommandId::GraceBorrowRight},
        {"gsr", CommandId::GraceSlurRight},
        {"gasr", CommandId::GraceAccentSlurRight},
        {"gl", CommandId::GraceBorrowLeft},
        {"gsl", CommandId::GraceSlurLeft},
        {"gasl", CommandId::GraceAccentSlurLeft},
        {"g/", CommandId::GraceSlash},
        {"gn/", CommandId::GraceNoSlash},
        {"gsa", CommandId::GraceStemAuto},
        {"gsu", CommandId::GraceStemUp},
        {"gsd", CommandId::GraceStemDown},
        {"cc", CommandId::NoteCombineChord},
        {"d=#", CommandId::NoteTypedSetDuration},
        {"d+#", CommandId::NoteTypedIncreaseDuration},
        {"d-#", CommandId::NoteTypedDecreaseDuration},
        {"d%#", CommandId::NoteTypedDurationPercent},
        {"a+#", CommandId::NoteTypedAttackRight},
        {"a-#", CommandId::NoteTypedAttackLeft},
        {"s+#", CommandId::NoteTypedShiftRight},
        {"s-#", CommandId::NoteTypedShiftLeft},
        {"v=#", CommandId::NoteTypedSetVelocity},
        {"v+#", CommandId::NoteTypedVelocityUp},
        {"v-#", CommandId::NoteTypedVelocityDown},
        {"v%#", CommandId::NoteTypedVelocityPercent},
    };
    return table;
}

namespace {

// Each row gives the command, title, prompt, note, initial value, minimum and maximum, in the
// order of the struct's fields. Tick amounts start at 1 because the direction lies in the command,
// not in a sign: left and right, or increase and decrease, are separate rows. At 480 ticks to the
// quarter, the initial 30 is a sixty-fourth note, 120 a sixteenth, and the shift limit of 960 a
// half note. An initial value must lie within its own limits. The percentage and velocity notes
// repeat their range in words, so change the text along with the numbers.
const CToolTypedCommands::SNumericEntry kEntries[] = {
    {CommandId::NoteShiftPerformedRightDialog, "Shift As-Performed Notes Right", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to shift the notes by typing, for example, s+60", 30,
     1, 960},
    {CommandId::NoteShiftPerformedLeftDialog, "Shift As-Performed Notes Left", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to shift the notes by typing, for example, s-60", 30,
     1, 960},
    {CommandId::NoteMovePerformedAttackRightDialog, "Move As-Performed Notes Right", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to move the as-performed attacks of notes by "
     "typing, for example, a+30",
     30, 1, 480},
    {CommandId::NoteMovePerformedAttackLeftDialog, "Move As-Performed Notes Left", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to move the as-performed attacks of notes by "
     "typing, for example, a-30",
     30, 1, 480},
    {CommandId::NoteIncreasePerformedDurationDialog, "Increase As-Performed Duration", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to lengthen the as-performed duration of notes by "
     "typing, for example, d+30",
     30, 1, 480},
    {CommandId::NoteDecreasePerformedDurationDialog, "Decrease As-Performed Duration", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to shorten the as-performed duration of notes by "
     "typing, for example, d-30",
     30, 1, 480},
    {CommandId::NoteSetDurationDialog, "Set As-Performed Duration", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to specify the as-performed duration of notes by "
     "typing, for example, d=210",
     120, 1, 19200},
    {CommandId::NoteDurationPercentDialog, "Change As-Performed Duration as Percentage", "Enter percentage:",
     "Enter percentage value 10 to 500.\n\nNOTE: It is easier to specify the percentage duration by typing, for "
     "example, d%80",
     100, 10, 500},
    {CommandId::NoteSetVelocityDialog, "Set Velocity Value", "Enter velocity:",
     "Velocities run from 1 (softest) to 127 (loudest).\n\nNOTE: It is easier to set the velocity of notes by "
     "typing, for example, v=80",
     64, 1, 127},
    {CommandId::NoteVelocityPercentDialog, "Change Velocity as Percentage of Original Value", "Enter percentage:",
     "Enter percentage value 10 to 500.\n\nNOTE: It is easier to change velocities by typing, for example, v%80", 100,
     10, 500},
};

// Typed numeric command and the menu command of the same effect.
constexpr int kTypedToMenu[][2] = {
    {CommandId::NoteTypedSetDuration, CommandId::NoteSetDurationDialog},
    {CommandId::NoteTypedIncreaseDuration, CommandId::NoteIncreasePerformedDurationDialog},
    {CommandId::NoteTypedDecreaseDuration, CommandId::NoteDecreasePerformedDurationDialog},
    {CommandId::NoteTypedDurationPercent, CommandId::NoteDurationPercentDialog},
    {CommandId::NoteTypedAttackRight, CommandId::NoteMovePerformedAttackRightDialog},
    {CommandId::NoteTypedAttackLeft, CommandId::NoteMovePerformedAttackLeftDialog},
    {CommandId::NoteTypedShiftRight, CommandId::NoteShiftPerformedRightDialog},
    {CommandId::NoteTypedShiftLeft, CommandId::NoteShiftPerformedLeftDialog},
    {CommandId::NoteTypedSetVelocity, CommandId::NoteSetVelocityDialog},
    {CommandId::NoteTypedVelocityPercent, CommandId::NoteVelocityPercentDialog},
};

}  // namespace

// Finds the row by a linear search on the menu command's id. The result points into the constant
// table, so the caller must not delete it. The limits are only handed over here, and no number is
// checked against them: for NoteSetVelocityDialog the caller gets 64 as the starting value with 1
// and 127 as the bounds.
const CToolTypedCommands::SNumericEntry* CToolTypedCommands::NumericEntry(int command) {
    // Binding by reference matters: the address returned must be that of the table's own row,
    // while a copy made for the loop would be gone after the return.
    for (const SNumericEntry& e : kEntries)
        if (e.command == command) return &e;
    // A typed id such as NoteTypedSetVelocity has no row of its own and ends here. It must first
    // be turned into its menu command by MenuCommandOfTyped.
    return nullptr;
}

// Lets typed and menu input share one set of limits. For v=80 the typed command is
// NoteTypedSetVelocity, which maps to NoteSetVelocityDialog, whose entry allows 1 to 127, so 80
// fits. The mapping runs one way, from typed to menu. Each menu command in the pairs has a row in
// the dialog table, so a nonzero result passed to NumericEntry finds an entry.
int CToolTypedCommands::MenuCommandOfTyped(int typedCommand) {
    // In each pair, element 0 is the typed command and element 1 the menu command; swapping them
    // in a new row would make the search miss it.
    for (const auto& pair : kTypedToMenu)
        if (pair[0] == typedCommand) return pair[1];
    // This is also the answer for NoteTypedVelocityUp and NoteTypedVelocityDown, which are numeric
    // but have no pair, so a 0 does not prove that the command takes no number.
    return 0;
}

}  // namespace CX
