/*
 * Supplies the dialogs that score view commands ask through, and the checks on their input.
 * Current() hands out a set of callbacks: the one given to Install(), or else a default set built
 * on first use, whose callbacks run a modal dialog and write the answer back only on acceptance.
 * The checks keep no state and return either an empty string or the message to show.
 */
#include "app/view/ViewDialogs.h"

#include "app/view/NoteFilterDlg.h"
#include "app/view/PasteAsExtraMeasuresDlg.h"
#include "app/view/SelectTrackDlg.h"

namespace CX {

namespace {

// Not owned: an installed set must stay alive until another, or null, replaces it.
CViewDialogs* g_installed = nullptr;

}  // namespace

CViewDialogs& CViewDialogs::Current() {
    if (g_installed) return *g_installed;
    // The dialogs of other windows' issues stay cancelled until they exist.
    static CViewDialogs program = [] {
        CViewDialogs d;
        d.selectTrack = [](const QString& caption, const QString& prompt, KE::CStaffArrangement* part,
                           KE::CTrack*& track) {
            // The incoming track is the dialog's preset; a cancel leaves the caller's value as it
            // was.
            CSelectTrackDlg dialog(caption, part, track);
            dialog.SetPrompt(prompt);
            if (dialog.exec() != QDialog::Accepted) return false;
            track = dialog.Track();
            return true;
        };
        d.pasteAsExtraMeasures = [](int low, int high, int& measure) {
            CPasteAsExtraMeasuresDlg dialog(low, high);
            if (dialog.exec() != QDialog::Accepted) return false;
            measure = dialog.Measure();
            return true;
        };
        d.noteFilter = [](SNoteFilterChoice& choice) {
            CNoteFilterDlg dialog(choice);
            if (dialog.exec() != QDialog::Accepted) return false;
            choice = dialog.Choice();
            return true;
        };
        return d;
    }();
    return program;
}

// Null brings back the default set.
void CViewDialogs::Install(CViewDialogs* dialogs) { g_installed = dialogs; }

const QString& CViewDialogs::BeatMessage() {
    static const QString text = QStringLiteral(
        "Beat numbers start at 1, and therefore must be greater than or equal to 1.");
    return text;
}

QString CViewDialogs::CheckNoteFilter(const SNoteFilterChoice& choice) {
    // Beats are tested first, so a beat of 0 gets its own message even when the order is wrong
    // too. Equal ends pass: measure 3 beat 2 to itself is accepted, to measure 3 beat 1 is not.
    if (choice.fromBeat < 1 || choice.toBeat < 1) return BeatMessage();
    // Tick 0 of both: measure and beat order the locations.
    if (choice.fromMeasure > choice.toMeasure ||
        (choice.fromMeasure == choice.toMeasure && choice.fromBeat > choice.toBeat))
        return QStringLiteral("'From' location must be less than 'to' location.");
    return {};
}

QString CViewDialogs::CheckSelectRange(const KE::CLocation& from, const KE::CLocation& to, int fromBeat, int toBeat) {
    if (fromBeat < 1 || toBeat < 1) return BeatMessage();
    if (to < from) return QStringLiteral("The 'from' location must be less than the 'to' location.");
    return {};
}

QString CViewDialogs::CheckSelectOneTrack(const KE::CTrack* track) {
    return track ? QString() : QStringLiteral("Please select a staff, or click the Cancel button.");
}

QString CViewDialogs::CheckSelectTracks(int selected) {
    return selected > 0 ? QString() : QStringLiteral("Select one or more staves to delete");
}

int CViewDialogs::ArticulationCode(int index) {
    // The radio buttons' order differs from the accent tool's codes.
    static const int codes[] = {0, 2, 1, 3, 4};
    // Index 1 gives code 2 and index 2 gives 1; outside 0..4 the answer is 99.
    return index >= 0 && index < 5 ? codes[index] : 99;
}

}  // namespace CX
