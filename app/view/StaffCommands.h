#pragma once
// The score view's staff commands: which staves show and sound, deleting,
// cloning and merging staves, part formatting, resting staves, chord names,
// the staff menu and the clicks on the margin's track controls. Each change
// is one named undo step of the view's edit cycle.
#include <QPoint>
#include <QString>

#include <memory>

namespace KE {
class CSong;
class CStaffArrangement;
class CStaffDescription;
class CTrack;
}  // namespace KE

namespace CX {

class CCantrixView;

class CStaffCommands {
public:
    static constexpr int kCmdToggleStaffControls = 32777;
    static constexpr int kCmdHideStaff = 33053;
    static constexpr int kCmdShowAndHideStaves = 43030;
    static constexpr int kCmdStaffSetup = 32785;
    static constexpr int kCmdStaffMenuInstrumentSound = 42425;
    static constexpr int kCmdDeleteStaff = 42013;
    static constexpr int kCmdCloneStaff = 42830;
    static constexpr int kCmdMergeStaves = 41001;
    static constexpr int kCmdStaffMenuSelect = 42422;
    static constexpr int kCmdStaffMenuMute = 42423;
    static constexpr int kCmdStaffMenuSolo = 42424;
    static constexpr int kCmdSoloAll = 44064;
    static constexpr int kCmdStaffMenu = 43042;
    static constexpr int kCmdCopyFormatting = 43047;
    static constexpr int kCmdApplyTemplate = 43052;
    static constexpr int kCmdToggleHideRestingStaves = 35000;
    static constexpr int kCmdRemoveChordNames = 35046;
    static constexpr int kCmdAssignUnspecifiedDevice = 48952;
    static constexpr int kCmdHideLyricsInSelectedStaves = 42935;
    static constexpr int kCmdSetEasyNotesStaves = 43028;

    static const QString& OnlyOneStaffText();
    static const QString& RemoveChordNamesQuestion();
    static const QString& StaffMenuHelpText();

    // True when the command was one of these.
    static bool OnCommand(CCantrixView& view, int id);
    // Menu state: enabled, checked and text (left as it is when empty).
    static bool OnUpdate(CCantrixView& view, int id, bool& enabled, bool& checked, QString& text);

    // A click (or double click) on the track controls; false when it was not on one.
    static bool OnStaffControlsClick(CCantrixView& view, QPoint client, bool doubleClick, bool shift);

    // The set-up of all staves; again after the part list was shown.
    static void MultiStaffSetup(CCantrixView& view);
    static void DeleteStaff(CCantrixView& view);
    static void CloneStaff(CCantrixView& view);
    static void MergeStaves(CCantrixView& view);
    static void HideStaff(CCantrixView& view);
    static void ShowAndHideStaves(CCantrixView& view);
    static void SoloAll(CCantrixView& view);
    static void StaffMenuMute(CCantrixView& view);
    static void StaffMenuSolo(CCantrixView& view);
    static void StaffMenuSelect(CCantrixView& view);
    static void StaffMenu(CCantrixView& view);
    static void ToggleStaffControls(CCantrixView& view);
    static void ToggleHideRestingStaves(CCantrixView& view);
    static void RemoveChordNames(CCantrixView& view);
    static void ApplyTemplate(CCantrixView& view);
    // A template song read through the hardened reader; null, with the
    // message, when it is missing or damaged.
    static std::unique_ptr<KE::CSong> ReadTemplateSong(const QString& path, QString& error);
    static void AssignUnspecifiedDevice(CCantrixView& view);
    static void CopyFormatting(CCantrixView& view);
    static void HideLyricsInSelectedStaves(CCantrixView& view);
    static void SetEasyNotesStaves(CCantrixView& view);
    // The part's mute states changed elsewhere: the tracks follow, unrecorded.
    static void OnMuteStatesChanged(CCantrixView& view);
    // The staff's solo flag from a single click: solo := not (solo or play-along).
    static void ToggleSolo(KE::CStaffArrangement& part, KE::CStaffDescription& staff);
    // The one selected staff of a complete region, else null.
    static KE::CTrack* SelectedStaff(CCantrixView& view);
};

}  // namespace CX
