#pragma once
// The score view's staff commands: which staves show and sound, deleting,
// cloning and merging staves, part formatting, resting staves, chord names,
// the staff menu and the clicks on the margin's track controls. Each change
// is one named undo step of the view's edit cycle.
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

#include "app/shell/CommandId.h"

namespace KE {
class CSong;
class CStaffArrangement;
class CStaffDescription;
class CTrack;
class CUndoManager;
}  // namespace KE

namespace CX {

class CCantrixView;

class CStaffCommands {
public:
    static constexpr int kCmdToggleStaffControls = CommandId::ViewToggleStaffControls;
    static constexpr int kCmdHideStaff = CommandId::StaffHide;
    static constexpr int kCmdStaffSetup = CommandId::StaffSetup;
    static constexpr int kCmdDeleteStaff = CommandId::StaffDelete;
    static constexpr int kCmdMergeStaves = CommandId::StaffMerge;
    static constexpr int kCmdStaffMenuSelect = CommandId::StaffMenuSelect;
    static constexpr int kCmdStaffMenuSolo = CommandId::StaffMenuSolo;
    static constexpr int kCmdSoloAll = CommandId::StaffSoloAll;
    static constexpr int kCmdStaffMenu = CommandId::StaffMenuPopup;
    static constexpr int kCmdCopyFormatting = CommandId::StaffCopyFormatting;
    static constexpr int kCmdApplyTemplate = CommandId::StaffApplyTemplate;
    static constexpr int kCmdRemoveChordNames = CommandId::StaffRemoveChordNames;
    static constexpr int kCmdHideLyricsInSelectedStaves = CommandId::StaffHideLyricsInSelected;
    static constexpr int kCmdSetEasyNotesStaves = CommandId::StaffSetEasyNotesStaves;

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
    // The tracks leave the song and every part's staves of them go too.
    static void DeleteTracks(KE::CSong& song, KE::CUndoManager* undo, const std::vector<KE::CTrack*>& tracks);
    // The one selected staff of a complete region, else null.
    static KE::CTrack* SelectedStaff(CCantrixView& view);
};

}  // namespace CX
