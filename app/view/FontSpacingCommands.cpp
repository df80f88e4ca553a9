/*
 * Changes how parts are engraved and which measures are shown, and keeps the switch for playing
 * notes on selection. OnCommand sends a command id to its handler, and OnUpdate supplies the
 * enabled state, tick or text for some of the same ids. The handlers that change the song share
 * one course: check that what they need is there, open an edit with BeginEdit, make the changes
 * and close with EndEditAt. Where a dialog is asked, it comes before the edit, so Cancel leaves
 * nothing to roll back.
 */
#include "app/view/FontSpacingCommands.h"

#include <QTimer>

#include <algorithm>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/QVApp.h"
#include "app/view/CantrixView.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/score/Score.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {
namespace {

constexpr int kSmallestFontSize = 60;
// Sizes are tenths of a point. The two thresholds differ so that a step down retraces a step up:
// 110 goes up to 120 because it is no longer below 110, and 120 comes down to 110 because it is
// still below 130.
constexpr int kFineFontStepBelow = 110;
constexpr int kFineFontStepDownBelow = 130;

KE::CUndoManager* undoOf(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetActiveUndoManager() : nullptr;
}

// A part found here also proves that the view has a song, which the handlers rely on when they use
// GetSong unchecked.
KE::CStaffArrangement* currentPart(CCantrixView& view) {
    return view.GetSong() ? view.GetSong()->GetCurrentStaffArrangement() : nullptr;
}

CAppSettings* settings() {
    CQVApp* app = GetQVApp();
    return app ? app->GetSettings() : nullptr;
}

// Without settings (tests, a bare view) the flag lives for the run.
bool& playSelectedFallback() {
    static bool on = false;
    return on;
}

bool playSelectedNotes() {
    if (CAppSettings* s = settings()) return s->Get(ESetting::PlaySelectedNotes) != 0;
    return playSelectedFallback();
}

// The part takes the font size: its default font, and the fonts that inherit it.
void setPartFontSize(CCantrixView& view, KE::CStaffArrangement* part, const KE::CFontDescription& base, int size) {
    KE::CSongFontManager* fonts = view.GetSong()->GetSongFontManager();
    KE::CFontDescription description = base;
    description.SetSize(size);
    view.GetScore()->SetSongFont(part, 0, description);
    // Comes after SetSongFont, as the inheriting fonts would otherwise be resolved against the old
    // default.
    fonts->ResolveInheritedFonts(undoOf(view), part);
}

}  // namespace

int CFontSpacingCommands::NextFontSize(int a, bool up) {
    if (up) {
        if (a < kFineFontStepBelow) return a + 10;
        // Goes to the next multiple of 20: 110 gives 130 - 10 = 120, and 120 gives 140 - 0 = 140.
        const int b = a + 20;
        return b - b % 20;
    }
    if (a <= kSmallestFontSize) return a;
    if (a < kFineFontStepDownBelow) return a - 10;
    // Retraces the upward steps: 140 gives 120 + 0 = 120. A size of 130 gives 110 + 10 = 120 and
    // so joins the multiples of 20.
    const int b = a - 20;
    return b + b % 20;
}

int CFontSpacingCommands::NextStretch(int b, bool up, bool large) {
    if (up) {
        if (b >= kMaxStretch) return b;
        if (!large) return b + 1;
        // Large steps land on round values: 42 has step 10 and gives (4 + 1) * 10 = 50, while 80
        // has step 20 and gives 100.
        const int step = b < 40 ? 5 : b < 80 ? 10 : 20;
        return std::min(kMaxStretch, (b / step + 1) * step);
    }
    if (b <= kMinStretch) return b;
    if (!large) return b - 1;
    // The bound includes 80 here, so that 80 goes back to 70 just as 70 went up to 80. A value
    // between steps drops only to the step below: 90 has step 20 and remainder 10, giving 80,
    // while 100 has no remainder and drops the full 20.
    const int step = b <= 41 ? 5 : b <= 80 ? 10 : 20;
    const int down = b % step ? b % step : step;
    return std::max(kMinStretch, b - down);
}

// True means that the id belongs here, even if its handler found nothing to do.
bool CFontSpacingCommands::OnCommand(CCantrixView& view, int id) {
    switch (id) {
    case CommandId::ViewPlayNotesWhenSelected: {
        const bool on = !playSelectedNotes();
        if (CAppSettings* s = settings())
            s->Set(ESetting::PlaySelectedNotes, on ? 1 : 0);
        else
            playSelectedFallback() = on;
        return true;
    }
    case kCmdViewMeasureRange:
        ViewMeasureRange(view);
        return true;
    case kCmdFontSizeAndSpacing:
        FontSizeAndSpacing(view);
        return true;
    case kCmdFontSizeUp:
    case CommandId::ViewFontSizeDown:
        StepFontSize(view, id == kCmdFontSizeUp);
        return true;
    case kCmdSpacingUpLarge:
    case CommandId::ViewSpacingDownLarge:
    case CommandId::ViewSpacingUpSmall:
    case kCmdSpacingDownSmall:
        StepHorizontalSpacing(view, id == kCmdSpacingUpLarge || id == CommandId::ViewSpacingUpSmall,
                              id == kCmdSpacingUpLarge || id == CommandId::ViewSpacingDownLarge);
        return true;
    case kCmdFontStyles:
    case CommandId::ViewDefaultFontStyles:
        if (auto& styles = view.CommandDialogs().fontStyles) styles();
        return true;
    default:
        return false;
    }
}

// Ids without a case here, the font size commands among them, return false with the outputs
// untouched.
bool CFontSpacingCommands::OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text) {
    switch (id) {
    case CommandId::ViewPlayNotesWhenSelected:
        enabled = true;
        checked = playSelectedNotes();
        return true;
    case kCmdViewMeasureRange:
        enabled = !view.IsPlaying();
        text = ViewMeasureRangeText(view);
        return true;
    case kCmdSpacingUpLarge:
    case CommandId::ViewSpacingDownLarge:
    case CommandId::ViewSpacingUpSmall:
    case kCmdSpacingDownSmall:
        enabled = true;
        text = SpacingTip(view, id);
        return true;
    default:
        return false;
    }
}

void CFontSpacingCommands::StepFontSize(CCantrixView& view, bool up) {
    KE::CStaffArrangement* part = currentPart(view);
    if (!part || !view.GetScore() || !view.GetSong()->GetSongFontManager()) return;
    if (!view.BeginEdit(up ? QStringLiteral("Increase Font Size") : QStringLiteral("Decrease Font Size"), false))
        return;
    const KE::CFontDescription base = view.GetSong()->GetSongFontManager()->GetDefaultFontDescription(part);
    setPartFontSize(view, part, base, NextFontSize(int(base.m_size), up));
    view.EndEditAt(KE::kAllMeasures);
}

void CFontSpacingCommands::StepHorizontalSpacing(CCantrixView& view, bool up, bool large) {
    KE::CStaffArrangement* part = currentPart(view);
    if (!part) return;
    if (!view.BeginEdit(
            up ? QStringLiteral("Increase Horizontal Spacing") : QStringLiteral("Decrease Horizontal Spacing"), false))
        return;
    const int before = part->GetHorizontalSpacing();
    const int after = NextStretch(before, up, large);
    // A step past 25 or 300 percent changes nothing; the edit is still closed, and the status line
    // then shows the same figure twice.
    if (after != before) part->SetHorizontalSpacing(undoOf(view), after);
    view.EndEditAt(KE::kAllMeasures);
    view.ShowStatusText(QStringLiteral("Spacing changed from %1%2 to %3%4")
                            .arg(before)
                            .arg(QLatin1Char('%'))
                            .arg(after)
                            .arg(QLatin1Char('%')));
}

// Without a part the tip shows 100 percent. The default case serves kCmdSpacingDownSmall, the one
// other id that OnUpdate passes.
QString CFontSpacingCommands::SpacingTip(CCantrixView& view, int id) {
    KE::CStaffArrangement* part = currentPart(view);
    QString tip = QStringLiteral("Current horizontal stretch = %1%2. ")
                      .arg(part ? part->GetHorizontalSpacing() : 100)
                      .arg(QLatin1Char('%'));
    switch (id) {
    case kCmdSpacingUpLarge:
        return tip + QStringLiteral("Increase large increment (H + Up Arrow)");
    case CommandId::ViewSpacingDownLarge:
        return tip + QStringLiteral("Decrease large increment (H + Down Arrow)");
    case CommandId::ViewSpacingUpSmall:
        return tip + QStringLiteral("Increase small increment (H + Right Arrow)");
    default:
        return tip + QStringLiteral("Decrease small increment (H + Left Arrow)");
    }
}

void CFontSpacingCommands::FontSizeAndSpacing(CCantrixView& view) {
    KE::CStaffArrangement* current = currentPart(view);
    auto& ask = view.CommandDialogs().fontSizeAndSpacing;
    KE::CSongFontManager* fonts = view.GetSong() ? view.GetSong()->GetSongFontManager() : nullptr;
    if (!current || !ask || !fonts || !view.GetScore()) return;
    // The current part's font stands for every part chosen in the dialog: they take its
    // description with the new size, and ScaleFonts gets its old size. It is a copy made before
    // the edit, so changing the first part does not alter it for the next.
    const KE::CFontDescription base = fonts->GetDefaultFontDescription(current);
    SFontSizeAndSpacing values;
    values.fontSize = int(base.m_size);
    values.stretch = current->GetHorizontalSpacing();
    current->GetVerticalSpacing(&values.staffGap, &values.systemGap);
    values.parts = {current};
    if (!ask(values)) return;
    int staffLimit = 0;
    int systemLimit = 0;
    KE::CStaffArrangement::GetVerticalSpacingLimits(&staffLimit, &systemLimit);
    values.stretch = std::clamp(values.stretch, kMinStretch, kMaxStretch);
    values.staffGap = std::clamp(values.staffGap, 0, staffLimit);
    values.systemGap = std::clamp(values.systemGap, 0, systemLimit);
    if (values.parts.empty()) values.parts = {current};
    if (!view.BeginEdit(QStringLiteral("Set Font Size and Spacing"), false)) return;
    KE::CUndoManager* undo = undoOf(view);
    const int oldSize = int(base.m_size);
    for (KE::CStaffArrangement* part : values.parts) {
        setPartFontSize(view, part, base, values.fontSize);
        if (values.scaleOthers) part->ScaleFonts(undo, fonts, oldSize, values.fontSize);
        // setPartFontSize has resolved these once already; this pass follows ScaleFonts, so that
        // it works from the fonts as they now stand.
        fonts->ResolveInheritedFonts(undo, part);
        part->SetHorizontalSpacing(undo, values.stretch);
        part->SetVerticalSpacing(undo, values.staffGap, values.systemGap);
    }
    view.EndEditAt(KE::kAllMeasures);
    // Runs from the event loop after this handler has returned; with the view as context object,
    // the call is dropped if the view is destroyed first.
    if (values.fontSetup) QTimer::singleShot(0, &view, [&view] { view.OnCommand(kCmdFontStyles); });
}

QString CFontSpacingCommands::ViewMeasureRangeText(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    if (!song || !song->GetConductor()) return QStringLiteral("View measure range...");
    const int f = song->GetFirstMeasureNumber();
    const int count = song->GetConductor()->GetMeasureCount();
    const int start = song->GetViewRangeStart();
    // An open-ended range ends at INT_MAX, so it is cut to the last measure before anything is
    // added. With 50 measures and a range from index 4 on, the text reads 5 to 50 of 50; numbered
    // from 0 it reads (4 to 49) of (0 to 49).
    const int end = std::min(song->GetViewRangeEnd(), count - 1);
    if (f == 1) return QStringLiteral("View Measures %1 to %2 of %3...").arg(start + 1).arg(end + 1).arg(count);
    return QStringLiteral("View Measures (%1 to %2) of (%3 to %4)...")
        .arg(start + f)
        .arg(end + f)
        .arg(f)
        .arg(count + f - 1);
}

void CFontSpacingCommands::ViewMeasureRange(CCantrixView& view) {
    KE::CSong* song = view.GetSong();
    auto& ask = view.CommandDialogs().viewMeasureRange;
    if (!song || !song->GetConductor() || !ask || !view.GetScore()) return;
    const int f = song->GetFirstMeasureNumber();
    // The dialog speaks in measure numbers, the song in indexes from 0, and f is the difference.
    // Ten measures numbered from 3 end at 12.
    const int lastNumber = song->GetConductor()->GetMeasureCount() - 1 + f;
    // An open-ended range keeps INT_MAX as its end: clamp before numbering.
    int first = std::clamp(song->GetViewRangeStart(), 0, lastNumber - f) + f;
    int last = std::clamp(song->GetViewRangeEnd(), 0, lastNumber - f) + f;
    if (!ask(first, last)) return;
    first = std::clamp(first, f, lastNumber) - f;
    // first is an index again by now, hence first + f as the lower bound. With numbers 3 to 12,
    // answers of 8 and 5 give first = 5 and last = 8 - 3 = 5, a range of one measure.
    last = std::clamp(last, first + f, lastNumber) - f;
    if (!view.BeginEdit(QStringLiteral("View Range of Measures"))) return;
    view.GetScore()->ClearSelection(false);
    song->SetViewRangeStart(undoOf(view), first);
    song->SetViewRangeEnd(undoOf(view), last);
    view.EndEditAt(first);
    view.SetPlaybackLocation(KE::CLocation(first, KE::CSlice::FromTicks(0)));
}

}  // namespace CX
