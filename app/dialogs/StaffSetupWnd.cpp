/*
 * Runs the staff setup window: a grid with one row per staff above the inherited controls, which
 * show the staff of the current row. Callbacks keep the halves in step: the grid reports row,
 * channel, device and name changes through an SWindow, and edits made below are pushed into the
 * current row. On a row change the old staff's controls are written to the song before the new
 * staff is loaded, so m_track must name the old staff until then. Song changes made here pass the
 * undo manager handed in, and closing saves the window's place and column widths.
 */
#include "app/dialogs/StaffSetupWnd.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>

#include <algorithm>

#include "app/devicewindow/MidiBankValueEditor.h"
#include "app/devicewindow/PatchesCtl.h"
#include "app/dialogs/StaffSetupGrid.h"
#include "app/shell/PromptService.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/devices/ListMidiProgram.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"

namespace CX {

namespace {

constexpr const char* kWarningSection = "UpdateWarning";
constexpr const char* kWarningKey = "WarnRemovedHideOptionInStaffSetup";

// The lowest channel no staff of the song uses (channel 10 included), else the first.
int freeStaffChannel(const KE::CSong& song) {
    bool used[16] = {};
    if (KE::CTrackList* tracks = song.GetTrackList())
        for (KE::POSITION position = tracks->GetHeadPosition(); position;) {
            const KE::CTrack* track = tracks->GetNext(position);
            // The range test keeps the array index legal: a staff with a channel outside 0 to 15
            // takes up none of the slots.
            if (!track->IsConductor() && track->GetMidiChannel() >= 0 && track->GetMidiChannel() < 16)
                used[track->GetMidiChannel()] = true;
        }
    // With staves on channels 0, 1 and 3 the scan stops at 2. With all 16 taken it finds nothing,
    // and the new staff shares channel 0.
    for (int channel = 0; channel < 16; ++channel)
        if (!used[channel]) return channel;
    return 0;
}

// Walks the measures both tracks have, so the shorter track sets the limit. A measure missing from
// the source is skipped, while one missing from the target is asked for with CreateMissing::Yes,
// so that the key signature has somewhere to go.
void copyKeySignatures(KE::CUndoManager* undo, KE::CTrack& target, const KE::CTrack& source) {
    for (int i = 0; i < source.GetMeasureCount() && i < target.GetMeasureCount(); ++i) {
        const KE::CTrackMeasure* from = const_cast<KE::CTrack&>(source).GetMeasure(i, nullptr, KE::CreateMissing::No);
        KE::CTrackMeasure* to = target.GetMeasure(i, undo, KE::CreateMissing::Yes);
        if (!from || !to) continue;
        const KE::CKeySigDef& key = from->GetWrittenKey();
        to->SetKeySignature(undo, int(key.m_count), int(key.m_kind), true);
    }
}

}  // namespace

// The base constructor comes first with the controls for one staff; the body adds the part list,
// grid and buttons, connects both halves, resolves the devices, fills the grid and at last loads
// the current row. Devices are resolved before Setup so that the rows are filled from the resolved
// names.
CMultiTrackSetupDlg::CMultiTrackSetupDlg(KE::CUndoManager* undo, KE::CSong& song, KE::CStaffArrangement* part,
                                         KE::CTrack* initial, KE::CMidiDeviceConfig* config, CQVView* view,
                                         CSettingsStore* profile, QWidget* parent)
    : COneTrackSetupDlg(undo, view, song, initial, false, config, kTemplateId, parent),
      m_part(part),
      m_profile(profile) {
    auto* top = new QHBoxLayout;
    m_definePart = new QPushButton(QStringLiteral("Display or DefinePart..."), this);
    m_parts = new QComboBox(this);
    if (KE::CListStaffArrangement* parts = song.GetPartList())
        for (KE::CStaffArrangement* each = parts->GetHead(); each; each = each->GetNext()) {
            // The part's pointer travels as the item's data, so OnPartChosen does not depend on
            // part names being unique.
            m_parts->addItem(QString::fromStdString(each->GetName()), QVariant::fromValue(static_cast<void*>(each)));
            if (each == part) m_parts->setCurrentIndex(m_parts->count() - 1);
        }
    top->addWidget(new QLabel(QStringLiteral("Select part:"), this));
    top->addWidget(m_parts, 1);
    top->addWidget(m_definePart);
    m_grid = new CTrackGridCtl(undo, song, config, profile, this);
    m_grid->setMinimumHeight(8 * m_grid->verticalHeader()->defaultSectionSize());
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        box->insertLayout(0, top);
        box->insertWidget(1, m_grid, 2);
    }
    m_add = m_buttonBox->addButton(QStringLiteral("&Add"), QDialogButtonBox::ActionRole);
    m_up = m_buttonBox->addButton(QStringLiteral("Move &Up"), QDialogButtonBox::ActionRole);
    m_down = m_buttonBox->addButton(QStringLiteral("&Move Down"), QDialogButtonBox::ActionRole);
    m_delete = m_buttonBox->addButton(QStringLiteral("&Delete"), QDialogButtonBox::ActionRole);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    // Closes with its own result code, so the opener can tell this request from OK and Cancel. It
    // calls done directly and does not pass through accept.
    connect(m_definePart, &QPushButton::clicked, this, [this] { done(kDefinePartResult); });
    connect(m_parts, &QComboBox::activated, this, [this](int index) { OnPartChosen(index); });

    // The grid follows what is chosen below it for the current row.
    connect(m_devices, &QComboBox::activated, this, [this] {
        // Relies on m_device holding the new choice already. Qt runs slots in the order they were
        // connected, so a handler connected by the base constructor comes before this one.
        if (m_device) m_grid->SetDevice(m_grid->CurrentRow(), m_device);
    });
    connect(m_channels, &QComboBox::activated, this,
            [this] { m_grid->SetChannelCell(m_grid->CurrentRow(), m_channel); });
    if (QComboBox* banks = m_bankEditor->Combo())
        connect(banks, &QComboBox::activated, this, [this] {
            if (!m_track) return;
            // Keeps the program number and changes just the bank value. FillRow then reads the row
            // afresh, as the same number can have another name in the new bank.
            m_track->SetInstrumentSound(m_undo, BankValue(), m_track->GetProgram(), true);
            m_grid->FillRow(m_grid->CurrentRow());
        });
    // The bank can be typed as well as picked, so these boxes do the same as the combo. The editor
    // may return null for some of them, hence the test before connecting.
    for (QLineEdit* edit : {m_bankEditor->BankEdit(), m_bankEditor->Controller0Edit(), m_bankEditor->Controller32Edit(),
                            m_bankEditor->PatchEdit()})
        if (edit)
            connect(edit, &QLineEdit::textEdited, this, [this] {
                if (!m_track) return;
                m_track->SetInstrumentSound(m_undo, BankValue(), m_track->GetProgram(), true);
                m_grid->FillRow(m_grid->CurrentRow());
            });

    CTrackGridCtl::SWindow window;
    window.rowChanged = [this](int row) { OnRowChanged(row); };
    window.setChannel = [this](int channel) {
        m_channel = channel;
        // A channel outside 0 to 15, such as 16 for automatic, clears the selection with index -1.
        m_channels->setCurrentIndex(channel >= 0 && channel < 16 ? channel : -1);
    };
    window.setDevice = [this](KE::CMidiDevice* device, int bankValue) {
        m_device = device;
        m_bankEditor->SetValue(bankValue, true);
    };
    window.namesChanged = [this](int row) {
        KE::CTrack* track = m_grid->GetTrackOfRow(row);
        // The names of one row can change while another staff is shown below; the boxes must then
        // keep the shown staff's names.
        if (!track || track != m_track) return;
        m_name->setText(QString::fromStdString(track->GetName()));
        m_abbreviation->setText(QString::fromStdString(track->GetShortName()));
    };
    m_grid->SetWindow(window);
    // Every staff shows the device it plays on, inside the window's edit.
    if (KE::CTrackList* tracks = song.GetTrackList())
        for (KE::POSITION position = tracks->GetHeadPosition(); position;)
            if (KE::CTrack* track = tracks->GetNext(position); !track->IsConductor())
                CTrackGridCtl::ResolveDevice(undo, *track, config);
    // 659 equals CTrackGridRules::kNarrowWidth; it counts when the profile holds no column widths.
    m_grid->Setup(part, initial, 659);

    restorePosition();
    ShowRow(m_grid->CurrentRow());
    // The notice appears when the stored flag is non-zero and clears the flag afterwards, so it
    // shows once. A missing entry reads as 0 and shows nothing.
    if (m_profile && m_profile->GetProfileInt(kWarningSection, kWarningKey, 0) != 0) {
        CPromptService::Current().Ask(QString::fromLatin1(kHideOptionText), EPromptButtons::Ok,
                                      EPromptIcon::Information, this);
        m_profile->WriteProfileInt(kWarningSection, kWarningKey, 0);
    }
}

// Covers a window destroyed without passing through done. After done, m_saved turns this call into
// a no-op.
CMultiTrackSetupDlg::~CMultiTrackSetupDlg() { savePosition(); }

// Compares addresses, which is why OnDelete takes a deleted track out of m_added.
bool CMultiTrackSetupDlg::IsAddedStaff(const KE::CTrack* track) const {
    return std::find(m_added.begin(), m_added.end(), track) != m_added.end();
}

void CMultiTrackSetupDlg::ShowRow(int row) {
    KE::CTrack* track = m_grid->GetTrackOfRow(row);
    if (!track) return;
    LoadStaff(track, false, IsAddedStaff(track));
    enableMoveButtons();
}

// The grid has already moved on here, but m_track is still the staff being left, so ApplyToStaff
// writes to the right one. Calling ShowRow first would reload the controls and lose what was
// entered for the old staff. Values that ReadControls refuses are not applied, and the new row is
// shown all the same.
void CMultiTrackSetupDlg::OnRowChanged(int row) {
    if (ReadControls()) ApplyToStaff();
    ShowRow(row);
}

// With three rows, row 1 allows just down and row 3 just up. Row 0, meaning no row, turns both
// off.
void CMultiTrackSetupDlg::enableMoveButtons() {
    const int row = m_grid->CurrentRow();
    m_up->setEnabled(row > 1);
    m_down->setEnabled(row >= 1 && row < m_grid->RowCount());
}

void CMultiTrackSetupDlg::NameAndAbbrChanged(const QString& name, const QString& abbreviation) {
    m_changed = true;
    if (m_track) {
        m_track->SetName(m_undo, name.toStdString().c_str(), true);
        m_track->SetShortName(m_undo, abbreviation.toStdString());
    }
    m_grid->SetNameCells(m_grid->CurrentRow(), name, abbreviation);
}

void CMultiTrackSetupDlg::OnPatchChosen(int patch) {
    // Choices reported while a staff is being loaded must not be written back to the track.
    if (m_loading || !m_track) return;
    KE::CTrack* track = m_track;
    // The old patch name has to be read before SetInstrumentSound changes the program.
    const QString current = m_patches->GetPatchName(track->GetProgram());
    const QString name = QString::fromStdString(track->GetName());
    // A staff follows its instrument while its name is empty or still equals the old patch name.
    // One called Violin on the Violin patch becomes Flute with the Flute patch; one renamed Solo
    // keeps its name.
    const bool follows = name.isEmpty() || name == current;
    track->SetInstrumentSound(m_undo, BankValue(), patch, true);
    const int row = m_grid->CurrentRow();
    m_grid->FillRow(row);
    if (follows) {
        const QString patchName = m_patches->GetPatchName(patch);
        track->SetName(m_undo, patchName.toStdString().c_str(), true);
        // The abbreviation starts as the full patch name and stays so unless the bank is General
        // MIDI, where GetGMProgramNames may supply another. The name that call returns is not
        // used.
        std::string abbreviation = patchName.toStdString(), gmName;
        const KE::CMidiBank* bank = Bank();
        if (bank && bank->GetName() == "General MIDI") KE::GetGMProgramNames(patch, gmName, abbreviation);
        track->SetShortName(m_undo, abbreviation);
        m_name->setText(patchName);
        m_abbreviation->setText(QString::fromStdString(abbreviation));
        m_grid->SetNameCells(row, patchName, m_abbreviation->text());
    }
    COneTrackSetupDlg::OnPatchChosen(patch);
}

void CMultiTrackSetupDlg::OnAdd() {
    m_changed = true;
    KE::CTrack* after = m_grid->GetCurrentTrack();
    KE::CStaffDescription* afterStaff = m_grid->GetStaffOfRow(m_grid->CurrentRow());
    KE::CConductor* conductor = m_song.GetConductor();
    if (!conductor || !m_part) return;
    // Puts the current staff's pending values into the song, since LoadStaff below replaces what
    // the controls show.
    ReadControls();
    ApplyToStaff();
    KE::CTrack* track = conductor->CreateTrack(m_undo, false, KE::Placement::After, after);
    if (!track) return;
    m_added.push_back(track);
    track->SetHideWhenEmpty(m_undo, false);
    const int channel = freeStaffChannel(m_song);
    // Each step has its own fallback: without a device the name is empty, without a bank its value
    // is 0, and without a program number 0 is set and the track keeps the name it was created
    // with.
    KE::CMidiDevice* device = m_config ? m_config->GetDefaultOutputDevice() : nullptr;
    track->SetOutputDeviceName(m_undo, device ? device->GetName() : std::string());
    track->SetMidiChannel(m_undo, channel);
    KE::CMidiBank* bank = device ? device->GetFirstBank() : nullptr;
    const KE::CMidiProgram* program = bank && bank->GetPrograms() && bank->GetPrograms()->GetCount()
                                          ? bank->GetPrograms()->GetAt(0)
                                          : nullptr;
    track->SetInstrumentSound(m_undo, bank ? bank->GetValue() : 0, program ? program->GetNumber() : 0, false);
    if (track->GetName().empty() && program) track->SetName(m_undo, program->GetName().c_str(), false);
    if (after) copyKeySignatures(m_undo, *track, *after);
    // Part and grid both insert after the current row, which keeps row numbers in line with the
    // part's staff order.
    KE::CStaffDescription* staff = m_part->AddStaffDescription(m_undo, track, KE::Placement::After, afterStaff);
    m_grid->InsertRow(m_grid->CurrentRow(), staff);
    LoadStaff(track, true, true);
    enableMoveButtons();
}

void CMultiTrackSetupDlg::OnDelete() {
    m_changed = true;
    const int row = m_grid->CurrentRow();
    KE::CStaffDescription* staff = m_grid->GetStaffOfRow(row);
    if (!staff) return;
    if (m_grid->RowCount() <= 1) {
        CPromptService::Current().Ask(QString::fromLatin1(kOnlyStaffText), EPromptButtons::Ok, EPromptIcon::Warning,
                                      this);
        return;
    }
    KE::CTrack* track = staff->GetTrack();
    const QString name = track->GetName().empty() ? QStringLiteral("this unnamed staff")
                                                  : QString::fromStdString(track->GetName());
    if (CPromptService::Current().Ask(
            QStringLiteral("Do you really want to delete %1 rather than just hide it?").arg(name),
            EPromptButtons::YesNo, EPromptIcon::Question, this) != EPromptAnswer::Yes)
        return;
    // The entry in this part goes before the track it refers to, so the part holds no entry for a
    // deleted track.
    m_part->RemoveStaffDescription(m_undo, staff);
    if (KE::CTrackList* tracks = m_song.GetTrackList()) tracks->DeleteTrack(m_undo, track);
    // Otherwise a later track allocated at the same address would pass for an added one.
    m_added.erase(std::remove(m_added.begin(), m_added.end(), track), m_added.end());
    // Cleared before RemoveRow, so that a row change reported from there cannot reach the deleted
    // track through m_track.
    m_track = nullptr;
    m_grid->RemoveRow(row);
    if (KE::CTrack* current = m_grid->GetCurrentTrack()) LoadStaff(current, false, false);
    enableMoveButtons();
}

void CMultiTrackSetupDlg::OnMoveUp() {
    const int row = m_grid->CurrentRow();
    if (row <= 1) return;
    m_changed = true;
    // SwapRows exchanges a row with the next one, so row 3 moves up with SwapRows(2) and down with
    // SwapRows(3).
    m_grid->SwapRows(row - 1);
    enableMoveButtons();
}

void CMultiTrackSetupDlg::OnMoveDown() {
    const int row = m_grid->CurrentRow();
    if (row < 1 || row >= m_grid->RowCount()) return;
    m_changed = true;
    m_grid->SwapRows(row);
    enableMoveButtons();
}

void CMultiTrackSetupDlg::OnPartChosen(int index) {
    auto* chosen = static_cast<KE::CStaffArrangement*>(m_parts->itemData(index).value<void*>());
    // The combo has already moved when this runs, so the entry of the part still shown is looked
    // up, to go back to it if that part has no visible staff. setCurrentIndex does not emit
    // activated, so going back does not call this again.
    const int shown = m_parts->findData(QVariant::fromValue(static_cast<void*>(m_part)));
    if (!CheckVisibleStaff()) {
        m_parts->setCurrentIndex(shown);
        return;
    }
    if (!chosen || chosen == m_part || IsPlaying()) return;
    // Pending values belong to the staff in m_track and must be written before the grid changes to
    // the other part.
    if (ReadControls()) ApplyToStaff();
    KE::CTrack* initial = m_track;
    m_song.SetCurrentStaffArrangement(m_undo, chosen);
    m_part = chosen;
    m_grid->SetPart(chosen, initial);
    ShowRow(m_grid->CurrentRow());
}

bool CMultiTrackSetupDlg::CheckVisibleStaff() {
    if (m_part && m_part->HasVisibleTrackStaff()) return true;
    CPromptService::Current().Ask(QString::fromLatin1(kNoVisibleStaffText), EPromptButtons::Ok, EPromptIcon::Warning,
                                  this);
    return false;
}

// Refused controls or a part without a visible staff keep the window open. The values are applied
// before the visibility check, so they are then already in the open edit, which Cancel still rolls
// back.
void CMultiTrackSetupDlg::accept() {
    if (!ReadControls()) return;
    ApplyToStaff();
    if (!CheckVisibleStaff()) return;
    CDialogWithHelp::accept();
}

void CMultiTrackSetupDlg::resizeEvent(QResizeEvent* event) {
    COneTrackSetupDlg::resizeEvent(event);
    // A resize can arrive before the grid exists. While the window is hidden, as during
    // restorePosition, the columns keep the widths that Setup gave them.
    if (m_grid && isVisible()) m_grid->FitColumnsToWidth(m_grid->viewport()->width());
}

void CMultiTrackSetupDlg::restorePosition() {
    if (!m_profile) return;
    const QStringList parts =
        QString::fromStdString(m_profile->GetProfileString(CTrackGridRules::kSection, kPositionKey)).split(',');
    // All four numbers must be present and readable; otherwise the window keeps its default place
    // and size.
    if (parts.size() != 4) return;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) return;
    }
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // The stored place is relative to the main window: with that window's origin at 100,100, a
    // stored 40,30 gives 140,130 on the screen.
    const QPoint at = main ? main->mapToGlobal(QPoint(values[0], values[1])) : QPoint(values[0], values[1]);
    move(at);
    // The stored height counts just with m_drum set; otherwise the height comes from the size
    // hint.
    resize(values[2], m_drum ? values[3] : sizeHint().height());
}

void CMultiTrackSetupDlg::savePosition() {
    if (m_saved) return;
    // Set before saving, so that done followed by the destructor saves once.
    m_saved = true;
    if (m_grid) m_grid->SaveColumnWidths();
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    if (!m_profile || !main) return;
    // The reverse of the mapping in restorePosition. Without a main window there is nothing to
    // measure from, so just the column widths are saved.
    const QPoint at = main->mapFromGlobal(pos());
    const QString text = QStringLiteral("%1,%2,%3,%4").arg(at.x()).arg(at.y()).arg(width()).arg(height());
    m_profile->WriteProfileString(CTrackGridRules::kSection, kPositionKey, text.toStdString().c_str());
}

void CMultiTrackSetupDlg::done(int result) {
    savePosition();
    COneTrackSetupDlg::done(result);
}

}  // namespace CX
