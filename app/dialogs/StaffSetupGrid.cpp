/*
 * Shows the staves of one arrangement part as a table with a row per staff, and writes cell edits
 * and header commands back to the song's tracks through the undo manager. Setup sizes the columns
 * and calls SetPart, where FillRows rebuilds m_staves and m_follows and FillRow reads the cell
 * texts from the tracks. Edits arrive through table signals or the channel delegate, change the
 * track, and then refresh the row from it. While m_filling is set, the signal handlers ignore the
 * grid's own writes. Methods and m_currentRow count rows from 1, with 0 for no row, while the Qt
 * table counts from 0.
 */
#include "app/dialogs/StaffSetupGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>

#include <map>
#include <set>

#include "app/dialogs/AllStavesDlgs.h"
#include "app/shell/PromptService.h"
#include "app/shell/ReminderDlg.h"
#include "platform/core/SettingsStore.h"
#include "scrivel/devices/ListMidiBank.h"
#include "scrivel/devices/MidiBank.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/devices/MidiProgram.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/foundation/GeneralMidi.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/OutputDevice.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

// Both tables are indexed by column, from the row number (0) to the hidden column (12), whose
// width is 0. ComputeColumnWidths draws a straight line between them, so a new column needs an
// entry in each.
const CTrackGridRules::Widths CTrackGridRules::kNarrow = {18, 103, 40, 40, 35, 35, 25, 25, 38, 80, 80, 140, 0};
const CTrackGridRules::Widths CTrackGridRules::kWide = {12, 412, 80, 40, 35, 35, 25, 25, 38, 240, 240, 420, 0};

namespace {

// The stored order puts Device (9) before Chnl (8).
constexpr int kStoredOrder[12] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 8, 10, 11};
constexpr int kVolumeController = 7;
constexpr int kPanController = 10;
constexpr int kLevelMargin = 480;
// Marks cells that cannot be edited in place: Device, Bank and Instrument.
const QColor kGreyCell(224, 224, 224);
// Background of a Chnl cell whose device and channel are used by two or more non-drum staves.
const QColor kSharedCell(255, 255, 0);
// The %1 takes the name of the current part, filled in when the reminder is shown.
constexpr const char* kShowReminderText =
    "The Show option for a staff is temporary.\n\nNormally, whether a staff is shown or not is determined by whether "
    "it is included in the part you are currently viewing (%1). A checkmark for 'In Part' indicates that the staff "
    "is included in the part.\n\nYou can temporarily hide a staff this is in the part.  You can also, temporary show "
    "a staff that normally does not belong in the part.\n\nThe Show (or hide) option applies only temporarily to the "
    "part you are currently viewing.  If you select another part (with the Display or Define Part option), then "
    "whether the staff is then shown is determined by whether it belongs to that part.  If you return to the current "
    "part, then the staff will be displayed as normal, according to whether it belongs to that part.\n\nTIP for "
    "Ondrel Virtan 1.x and Cantrix 1.x users: This Show option is not just the opposite of the old Hide option, "
    "because Ondrel 2.0 introduces the very useful concept of parts.";

// Reads exactly count whole numbers separated by commas. Spaces around a number are accepted, but
// a missing, extra or empty entry fails: a trailing comma adds an empty part, and an empty string
// splits into one part. On failure values may be partly filled, so callers must drop it.
bool parseList(const QString& text, int count, std::vector<int>& values) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count) return false;
    values.clear();
    for (const QString& part : parts) {
        bool ok = false;
        values.push_back(part.trimmed().toInt(&ok));
        if (!ok) return false;
    }
    return true;
}

// The channel list of the Chnl cells.
class CTrackGridChannelDelegate : public QStyledItemDelegate {
public:
    // The grid is also the Qt parent and so deletes the delegate, which matters because a table
    // view does not take ownership of its delegates.
    CTrackGridChannelDelegate(CTrackGridCtl& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        for (int i = 1; i <= 16; ++i) box->addItem(QString::number(i));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The cell shows channels from 1 and the list counts from 0, so "5" selects entry 4. A
        // blank cell reads as 0 and gives -1, which leaves the list with nothing selected.
        static_cast<QComboBox*>(editor)->setCurrentIndex(index.data().toInt() - 1);
    }
    // Leaves the model alone and hands the zero-based channel to the grid, which changes the track
    // and then rewrites the cell from it. That is why the itemChanged handler has no case for the
    // Chnl column.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const int chosen = static_cast<QComboBox*>(editor)->currentIndex();
        // An index of -1 means nothing was chosen, so closing the editor on a blank cell changes
        // nothing.
        if (chosen >= 0) m_grid.OnChannelChosen(index.row() + 1, chosen);
    }

private:
    CTrackGridCtl& m_grid;
};

}  // namespace

// Interpolates each column between kNarrow and kWide. Halfway between the two reference widths
// Staff gets 103 + 309 / 2 = 257, as the division drops the fraction, and the number column
// shrinks from 18 to 15. The multiplication comes before the division, since the ratio alone would
// truncate to 0 inside the range. A width outside the range is not clamped but continues the same
// line.
CTrackGridRules::Widths CTrackGridRules::ComputeColumnWidths(int width) {
    Widths widths{};
    for (int i = 0; i < kColumns; ++i)
        widths[size_t(i)] = kNarrow[size_t(i)] + (kWide[size_t(i)] - kNarrow[size_t(i)]) * (width - kNarrowWidth) /
                                                     (kWideWidth - kNarrowWidth);
    return widths;
}

QString CTrackGridRules::FormatWidths(const Widths& widths) {
    QStringList parts;
    // Writes the twelve visible columns and leaves out the hidden one. The position in the list
    // picks the column through kStoredOrder, so the ninth number is the Device width and the tenth
    // the Chnl width.
    for (int column : kStoredOrder) parts << QString::number(widths[size_t(column)]);
    return parts.join(QLatin1Char(','));
}

// Prefers the newer list and reads the old one only when the newer is empty; a newer list that
// does not parse fails without trying the old. On failure widths keeps its contents, and Setup
// relies on this to fall back on the computed widths.
bool CTrackGridRules::ParseWidths(const QString& v2, const QString& old, Widths& widths) {
    std::vector<int> values;
    Widths parsed = kNarrow;
    if (!v2.isEmpty()) {
        if (!parseList(v2, 12, values)) return false;
        // The same table serves for writing and reading: stored position 8 goes to column 9 and
        // position 9 to column 8.
        for (int i = 0; i < 12; ++i) parsed[size_t(kStoredOrder[i])] = values[size_t(i)];
    } else {
        // The older list has no "In Part" column.
        if (!parseList(old, 11, values)) return false;
        // Puts the default In Part width at index 3, which shifts the later values by one and
        // turns eleven numbers into the twelve of the newer order. The fourth old number thus
        // becomes the width of Show, column 4.
        values.insert(values.begin() + 3, 40);
        for (int i = 0; i < 12; ++i) parsed[size_t(kStoredOrder[i])] = values[size_t(i)];
    }
    parsed[12] = 0;
    widths = parsed;
    return true;
}

// Turns the text of a Vol or Pan cell into a level from 0 to 127. It returns false and leaves
// value alone for "var", negative numbers and unreadable text, so the caller can skip the change.
// "200" gives 127, "abc" and "00" are refused, and "0" is accepted.
bool CTrackGridRules::ParseLevel(const QString& text, int& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("var"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    int number = trimmed.toInt(&ok);
    if (!ok) number = 0;
    // Text that reads as no number counts as 0, which only "0" may give.
    if (number < 0 || (number == 0 && trimmed != QLatin1String("0"))) return false;
    value = std::min(number, 127);
    return true;
}

QString CTrackGridRules::LevelText(int value, bool constant) {
    return constant ? QString::number(value) : QString::fromLatin1(kVar);
}

// Numbers the rows 0, 1, 2 and so on in row order, starting again at 0 after 15. With leaveDrums,
// rows on channel 9 keep it and use up no number, so {3, 9, 5} becomes {0, 9, 1}.
std::vector<int> CTrackGridRules::ReassignChannels(const std::vector<int>& channels, bool leaveDrums) {
    constexpr int kDrum = 9;
    std::vector<int> result = channels;
    int next = 0;
    for (int& channel : result) {
        if (leaveDrums && channel == kDrum) continue;
        // Steps over the drum channel so that no other row is given it: the ninth renumbered row
        // gets 8 and the tenth gets 10. That leaves fifteen channels, and the sixteenth renumbered
        // row starts again at 0.
        if (leaveDrums && next == kDrum) ++next;
        channel = next;
        next = (next + 1) % 16;
    }
    return result;
}

// Works in two passes, because whether a row is shared depends on rows after it as well. The
// result has one flag per input row, in the same order.
std::vector<bool> CTrackGridRules::SharedChannels(const std::vector<SChannelUse>& rows) {
    // A device counts once one of its rows plays, and then its muted rows count too. Two rows on
    // channel 0 of one device are both marked if either plays, but neither is if the whole device
    // is silent.
    std::set<std::string> devices;
    for (const SChannelUse& row : rows)
        if (row.plays) devices.insert(row.device);
    std::map<std::pair<std::string, int>, int> counts;
    // Drum rows add nothing to the count, so two drum staves on one channel do not mark each
    // other. Channels outside 0 to 15 are left out, as they name no channel to share.
    for (const SChannelUse& row : rows)
        if (!row.drum && row.channel >= 0 && row.channel < 16 && devices.count(row.device))
            ++counts[{row.device, row.channel}];
    std::vector<bool> shared;
    for (const SChannelUse& row : rows) {
        auto found = counts.find({row.device, row.channel});
        // Drum rows are looked up here too, so one is marked when at least two non-drum rows use
        // its device and channel.
        shared.push_back(row.channel >= 0 && row.channel < 16 && found != counts.end() && found->second >= 2);
    }
    return shared;
}

QString CTrackGridRules::DeviceText(const std::string& name, bool exists) {
    const QString text = QString::fromStdString(name);
    // A name that already carries the prefix is returned as it is, which keeps the prefix from
    // being added twice.
    if (exists || text.startsWith(QLatin1String(kInvalidPrefix))) return text;
    return QString::fromLatin1(kInvalidPrefix) + text;
}

CTrackGridCtl::CTrackGridCtl(KE::CUndoManager* undo, KE::CSong& song, KE::CMidiDeviceConfig* config,
                             CSettingsStore* profile, QWidget* parent)
    : QTableWidget(parent), m_undo(undo), m_song(song), m_config(config), m_profile(profile) {
    setColumnCount(CTrackGridRules::kColumns);
    setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Staff"), QStringLiteral("Abbr"),
                               QStringLiteral("In Part"), QStringLiteral("Show"), QStringLiteral("Mute"),
                               QStringLiteral("Vol"), QStringLiteral("Pan"), QStringLiteral("Chnl"),
                               QStringLiteral("Device"), QStringLiteral("Bank"), QStringLiteral("Instrument"),
                               QString()});
    setColumnHidden(kColFollows, true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The width tables go below Qt's usual smallest column.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    // These triggers also open the Chnl list, while Device, Bank and Instrument stay closed
    // because setRowItems gives them no editable flag.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegateForColumn(kColChannel, new CTrackGridChannelDelegate(*this));
    installDefaultDialogs();
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClick(column); });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        // Reports only a real move to another row. A move within the row, the loss of the current
        // cell (row -1) and the moves made by SetCurrentRow are dropped.
        if (m_filling || row < 0 || row + 1 == m_currentRow || row == previous) return;
        m_currentRow = row + 1;
        if (m_window.rowChanged) m_window.rowChanged(m_currentRow);
    });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // FillRow rewrites these same cells after an edit. Without this test each rewrite would
        // come back as a new edit and change the track again.
        if (m_filling) return;
        const int row = item->row() + 1, column = item->column();
        switch (column) {
        case kColStaff:
        case kColAbbr:
            OnNameEdited(row, column, item->text());
            break;
        case kColVol:
        case kColPan:
            OnVolumeOrPanEdited(row, column, item->text());
            break;
        case kColInPart:
        case kColShow:
        case kColMute:
            OnCheckBoxClicked(row, column, item->checkState() == Qt::Checked);
            break;
        default:
            break;
        }
    });
}

// Fills m_dialogs with the real dialogs, each behind a callback that can be replaced. The
// callbacks that ask for a value return false on cancel and then leave the caller's variable
// untouched.
void CTrackGridCtl::installDefaultDialogs() {
    m_dialogs.showReminder = [this](const QString& partName) {
        // The reminder is given the settings store by reference, so it can't be shown without one.
        if (!m_profile) return;
        CReminderDlg::ShowReminder(QStringLiteral("Learn about the Show option in the Staff Setup window"),
                                   QString::fromLatin1(kShowReminderText).arg(partName), kShowReminderKey, true, 3,
                                   false, *m_profile);
    };
    m_dialogs.show = [this](int& choice) {
        CAssignShowAllTracksDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted) return false;
        choice = dialog.Choice();
        return true;
    };
    m_dialogs.mute = [this](bool& mute) {
        CAssignMuteAllTracksDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted) return false;
        mute = dialog.Mute();
        return true;
    };
    m_dialogs.volume = [this](int& volume) {
        CAssignVolumeAllTracksDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted) return false;
        volume = dialog.Value();
        return true;
    };
    m_dialogs.pan = [this](int& pan) {
        CAssignPanAllTracksDlg dialog(this);
        if (dialog.exec() != QDialog::Accepted) return false;
        pan = dialog.Value();
        return true;
    };
    m_dialogs.channels = [this](bool& leaveDrums) {
        CAssignChannelAllTracksDlg dialog(m_config, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        leaveDrums = dialog.LeaveDrums();
        return true;
    };
    m_dialogs.device = [this](QString& device, QString& bank) {
        CDeviceAllTracksDlg dialog(m_config, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        device = dialog.DeviceName();
        bank = dialog.BankName();
        return true;
    };
}

void CTrackGridCtl::Setup(KE::CStaffArrangement* part, KE::CTrack* initial, int width) {
    // Computed first as the fallback: ParseWidths overwrites these values only when a stored list
    // parses completely.
    CTrackGridRules::Widths widths = CTrackGridRules::ComputeColumnWidths(width);
    if (m_profile) {
        const QString v2 = QString::fromStdString(
            m_profile->GetProfileString(CTrackGridRules::kSection, CTrackGridRules::kWidthsKey));
        const QString old = QString::fromStdString(
            m_profile->GetProfileString(CTrackGridRules::kSection, CTrackGridRules::kOldWidthsKey));
        CTrackGridRules::ParseWidths(v2, old, widths);
    }
    for (int i = 0; i < CTrackGridRules::kColumns; ++i) setColumnWidth(i, widths[size_t(i)]);
    SetPart(part, initial);
}

void CTrackGridCtl::SetPart(KE::CStaffArrangement* part, KE::CTrack* initial) {
    m_part = part;
    m_initial = initial;
    FillRows();
}

// Matches the track's device name to the configuration and puts any change of name into one undo
// record that leads from the old name to the new one. The track must not be left with a name
// changed outside that record, or undo would not bring back the earlier one.
void CTrackGridCtl::ResolveDevice(KE::CUndoManager* undo, KE::CTrack& track, KE::CMidiDeviceConfig* config) {
    if (!config) return;
    const std::string before = track.GetOutputDeviceName();
    track.ResolveOutputDevice(*config, false);
    // A device cached before an undo may stand behind an older name.
    const KE::COutputDevice* device = track.GetOutputDevice();
    // If no device was resolved, the old name stands as the result, and a name changed on the way
    // is put back below.
    const std::string after = device ? device->GetName() : before;
    if (after == before && track.GetOutputDeviceName() == before) return;
    // The resolution renames without a record: the window's step records it.
    track.SetOutputDeviceName(nullptr, before);
    track.SetOutputDeviceName(undo, after);
}

void CTrackGridCtl::FillRows() {
    m_staves.clear();
    m_follows.clear();
    // With no part the lists stay empty, the table gets no rows and m_currentRow becomes 0.
    if (m_part) {
        KE::POSITION position = nullptr;
        for (KE::CStaffDescription* staff = m_part->GetFirstStaffDescription(position, true); staff;
             staff = m_part->GetNextStaffDescription(position, false))
            if (staff->GetTrack() && !staff->GetTrack()->IsConductor()) m_staves.push_back(staff);
    }
    m_filling = true;
    setRowCount(int(m_staves.size()));
    m_currentRow = m_staves.empty() ? 0 : 1;
    for (int row = 1; row <= RowCount(); ++row) {
        KE::CTrack* track = GetTrackOfRow(row);
        // Must come before the bank lookup, which finds the device by the track's current name.
        ResolveDevice(m_undo, *track, m_config);
        KE::CMidiBank* bank = bankOfTrack(*track);
        const KE::CMidiProgram* program = bank ? bank->FindProgram(track->GetProgram()) : nullptr;
        // A staff follows its instrument while it has no name of its own or bears the name of its
        // program. FillRow then shows the General MIDI names in place of the stored ones.
        m_follows.push_back(track->GetName().empty() || (program && program->GetName() == track->GetName()));
        setRowItems(row);
        if (track == m_initial) m_currentRow = row;
    }
    m_filling = false;
    // Runs after the loop above so that the items and the m_follows entries FillRow writes to and
    // reads from exist for each row.
    for (int row = 1; row <= RowCount(); ++row) FillRow(row);
    MarkSharedChannels();
    SetCurrentRow(m_currentRow);
}

// Gives a row fresh items with their flags and fixed colours; the table owns them and deletes the
// ones they replace. FillRow only writes into items that exist, so this has to run first for a new
// row.
void CTrackGridCtl::setRowItems(int row) {
    // Saves the earlier state instead of clearing the flag at the end, because FillRows calls this
    // with m_filling already set and still needs it afterwards.
    const bool was = m_filling;
    m_filling = true;
    for (int column = 0; column < CTrackGridRules::kColumns; ++column) {
        auto* item = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        switch (column) {
        case 0:
            item->setText(QString::number(row));
            item->setBackground(palette().button());
            break;
        case kColStaff:
        case kColAbbr:
        case kColVol:
        case kColPan:
        case kColChannel:
            flags |= Qt::ItemIsEditable;
            break;
        case kColInPart:
        case kColShow:
        case kColMute:
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(Qt::Unchecked);
            break;
        case kColDevice:
        case kColBank:
        case kColInstrument:
            item->setBackground(kGreyCell);
            break;
        default:
            break;
        }
        item->setFlags(flags);
        setItem(row - 1, column, item);
    }
    m_filling = was;
}

KE::CStaffDescription* CTrackGridCtl::GetStaffOfRow(int row) const {
    return row >= 1 && row <= RowCount() ? m_staves[size_t(row - 1)] : nullptr;
}

KE::CTrack* CTrackGridCtl::GetTrackOfRow(int row) const {
    KE::CStaffDescription* staff = GetStaffOfRow(row);
    return staff ? staff->GetTrack() : nullptr;
}

int CTrackGridCtl::RowOfTrack(const KE::CTrack* track) const {
    for (int row = 1; row <= RowCount(); ++row)
        if (GetTrackOfRow(row) == track) return row;
    return 0;
}

KE::CMidiDevice* CTrackGridCtl::deviceNamed(const std::string& name) const {
    return m_config ? m_config->FindDevice(name) : nullptr;
}

KE::CMidiBank* CTrackGridCtl::bankOfTrack(const KE::CTrack& track) const {
    KE::CMidiDevice* device = deviceNamed(track.GetOutputDeviceName());
    return device ? device->FindBank(track.GetBank()) : nullptr;
}

QString CTrackGridCtl::CellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row - 1, column);
    return cell ? cell->text() : QString();
}

// Rereads a whole row from its staff and track, so the cells show what the song holds after an
// edit, even a refused one. It leaves the Chnl background alone, which is the work of
// MarkSharedChannels.
void CTrackGridCtl::FillRow(int row) {
    KE::CStaffDescription* staff = GetStaffOfRow(row);
    if (!staff) return;
    KE::CTrack& track = *staff->GetTrack();
    const bool was = m_filling;
    m_filling = true;
    auto set = [&](int column, const QString& text, const QString& tip = QString()) {
        if (QTableWidgetItem* cell = item(row - 1, column)) {
            cell->setText(text);
            cell->setToolTip(tip);
        }
    };
    auto check = [&](int column, bool on) {
        if (QTableWidgetItem* cell = item(row - 1, column)) cell->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    };
    QString name = QString::fromStdString(track.GetName());
    QString abbreviation = QString::fromStdString(track.GetShortName());
    std::string gmName, gmAbbreviation;
    // If the program has no General MIDI names, the track's own names stay in place.
    if (m_follows[size_t(row - 1)] && KE::GetGMProgramNames(track.GetProgram(), gmName, gmAbbreviation)) {
        name = QString::fromStdString(gmName);
        abbreviation = QString::fromStdString(gmAbbreviation);
    }
    set(kColStaff, name, name);
    set(kColAbbr, abbreviation, abbreviation);
    // The state joins two answers: 0 is in the part and shown, 2 in the part but hidden, 3 outside
    // the part but shown. Any other value, such as the 1 set when In Part is unchecked, clears
    // both boxes.
    const int state = staff->GetHiddenState();
    check(kColInPart, state == 0 || state == 2);
    check(kColShow, state == 0 || state == 3);
    check(kColMute, !staff->GetPlays());
    int set0 = 0, constant = 1;
    const int volume = track.GetVolume(&set0, &constant);
    set(kColVol, CTrackGridRules::LevelText(volume, constant != 0));
    // Set again because the volume query may have cleared it, and a constant pan must not inherit
    // that answer.
    constant = 1;
    const int pan = track.GetPan(&set0, &constant);
    set(kColPan, CTrackGridRules::LevelText(pan, constant != 0));
    set(kColChannel, track.GetMidiChannel() < 16 ? QString::number(track.GetMidiChannel() + 1) : QString());
    KE::CMidiDevice* device = deviceNamed(track.GetOutputDeviceName());
    const QString deviceText = CTrackGridRules::DeviceText(track.GetOutputDeviceName(), device != nullptr);
    set(kColDevice, deviceText, deviceText);
    KE::CMidiBank* bank = device ? device->FindBank(track.GetBank()) : nullptr;
    const QString bankText = bank ? QStringLiteral(" ") + QString::fromStdString(bank->GetName()) : QString();
    set(kColBank, bankText, bankText);
    const KE::CMidiProgram* program = bank ? bank->FindProgram(track.GetProgram()) : nullptr;
    if (program)
        set(kColInstrument, QString::fromStdString(program->GetName()), QString::fromStdString(program->GetName()));
    else
        set(kColInstrument, QString(), QStringLiteral("Program %1").arg(track.GetProgram() + 1));
    set(kColFollows, m_follows[size_t(row - 1)] ? QStringLiteral("1") : QStringLiteral("0"));
    m_filling = was;
}

// Moves the selection without calling the window's rowChanged, since the signal handler is held
// off by m_filling. A row outside the table, including the 0 of an empty grid, is ignored.
void CTrackGridCtl::SetCurrentRow(int row) {
    if (row < 1 || row > RowCount()) return;
    const bool was = m_filling;
    m_filling = true;
    m_currentRow = row;
    setCurrentCell(row - 1, kColStaff);
    clearSelection();
    selectRow(row - 1);
    m_filling = was;
}

// Writes the controller value from tick 0 to the end of the song, which the conductor supplies.
// Without an event stream or a conductor nothing is changed.
void CTrackGridCtl::applyLevel(KE::CTrack& track, int controller, int value) {
    KE::CConductor* conductor = m_song.GetConductor();
    if (!track.GetEventStream() || !conductor) return;
    track.GetEventStream()->SetControllerValueInRange(m_undo, controller, value, 0, conductor->GetSongEndTick(),
                                                      kLevelMargin);
}

void CTrackGridCtl::OnVolumeOrPanEdited(int row, int column, const QString& text) {
    KE::CTrack* track = GetTrackOfRow(row);
    if (!track) return;
    int value = 0;
    if (CTrackGridRules::ParseLevel(text, value))
        applyLevel(*track, column == kColVol ? kVolumeController : kPanController, value);
    // The cell shows what the song holds, never text it does not have.
    FillRow(row);
}

void CTrackGridCtl::OnNameEdited(int row, int column, const QString& text) {
    KE::CTrack* track = GetTrackOfRow(row);
    if (!track) return;
    // Cleared before the refresh, or FillRow would cover the typed text with the General MIDI
    // name. Editing either name ends the following for both cells.
    m_follows[size_t(row - 1)] = false;
    if (column == kColStaff)
        track->SetName(m_undo, text.toStdString().c_str(), true);
    else
        track->SetShortName(m_undo, text.toStdString());
    if (m_window.namesChanged) m_window.namesChanged(row);
    FillRow(row);
}

// Takes a zero-based channel and ignores values outside 0 to 15. The marks are worked out for the
// whole table, since leaving a channel can clear the colour of another row.
void CTrackGridCtl::OnChannelChosen(int row, int channel) {
    KE::CTrack* track = GetTrackOfRow(row);
    if (!track || channel < 0 || channel > 15) return;
    track->SetMidiChannel(m_undo, channel);
    // The window is told only when the changed row is the current one.
    if (row == m_currentRow && m_window.setChannel) m_window.setChannel(channel);
    MarkSharedChannels();
    FillRow(row);
}

void CTrackGridCtl::OnCheckBoxClicked(int row, int column, bool checked) {
    KE::CStaffDescription* staff = GetStaffOfRow(row);
    if (!staff) return;
    KE::CTrack* track = staff->GetTrack();
    switch (column) {
    case kColInPart:
        // Sets state 0 or 1, which replaces a temporary show or hide. Taking a staff out of the
        // part also mutes it, and putting it back lets it play.
        staff->SetHiddenState(m_undo, checked ? 0 : 1);
        staff->SetPlays(m_undo, checked);
        track->SetMuted(m_undo, !checked);
        break;
    case kColShow:
        if (m_dialogs.showReminder && m_part) m_dialogs.showReminder(QString::fromStdString(m_part->GetName()));
        staff->SetTemporaryVisibility(m_undo, checked);
        break;
    case kColMute:
        staff->SetPlays(m_undo, !checked);
        track->SetMuted(m_undo, checked);
        MarkSharedChannels();
        break;
    default:
        return;
    }
    FillRow(row);
}

// Applies one choice to each staff in the grid, after a dialog. A cancelled or absent dialog
// returns before anything is changed, and columns without a command do nothing.
void CTrackGridCtl::OnHeaderClick(int column) {
    switch (column) {
    case kColShow: {
        int choice = 0;
        if (!m_dialogs.show || !m_dialogs.show(choice)) return;
        // Choice 0 shows the staves; any other choice hides them.
        for (KE::CStaffDescription* staff : m_staves) staff->SetTemporaryVisibility(m_undo, choice == 0);
        break;
    }
    case kColMute: {
        bool mute = false;
        if (!m_dialogs.mute || !m_dialogs.mute(mute)) return;
        for (KE::CStaffDescription* staff : m_staves) {
            staff->SetPlays(m_undo, !mute);
            staff->GetTrack()->SetMuted(m_undo, mute);
        }
        break;
    }
    case kColVol:
    case kColPan: {
        // Starting values for the dialog variable: full volume and centred pan.
        int value = column == kColVol ? 127 : 64;
        auto& ask = column == kColVol ? m_dialogs.volume : m_dialogs.pan;
        if (!ask || !ask(value)) return;
        for (KE::CStaffDescription* staff : m_staves)
            if (column == kColVol)
                staff->GetTrack()->SetVolume(m_undo, value);
            else
                staff->GetTrack()->SetPan(m_undo, value);
        break;
    }
    case kColChannel: {
        bool leaveDrums = true;
        if (!m_dialogs.channels || !m_dialogs.channels(leaveDrums)) return;
        std::vector<int> channels;
        // Collected in row order, so the new numbers run down the table as the user sees it. The
        // drum channels must be read before any track is changed.
        for (KE::CStaffDescription* staff : m_staves) channels.push_back(staff->GetTrack()->GetMidiChannel());
        channels = CTrackGridRules::ReassignChannels(channels, leaveDrums);
        for (size_t i = 0; i < m_staves.size(); ++i) m_staves[i]->GetTrack()->SetMidiChannel(m_undo, channels[i]);
        if (KE::CTrack* current = GetCurrentTrack(); current && m_window.setChannel)
            m_window.setChannel(current->GetMidiChannel());
        break;
    }
    case kColDevice: {
        QString deviceName, bankName;
        if (!m_dialogs.device || !m_dialogs.device(deviceName, bankName)) return;
        KE::CMidiDevice* device = deviceNamed(deviceName.toStdString());
        // An unknown bank name falls back to bank 0, as does a device missing from the
        // configuration.
        const int bankValue = device ? std::max(0, device->FindBankValueByName(bankName.toStdString())) : 0;
        for (KE::CStaffDescription* staff : m_staves) {
            KE::CTrack* track = staff->GetTrack();
            track->SetOutputDeviceName(m_undo, deviceName.toStdString());
            // Keeps each track's program and changes only the bank under it. Without a known
            // device the name is still set, but the sound is left as it was.
            if (device) track->SetInstrumentSound(m_undo, bankValue, track->GetProgram(), true);
        }
        for (int row = 1; row <= RowCount(); ++row) FillRow(row);
        MarkSharedChannels();
        if (m_window.setDevice) m_window.setDevice(device, bankValue);
        if (m_window.rowChanged && m_currentRow) m_window.rowChanged(m_currentRow);
        // Returns here because the rows and marks are already refreshed, and had to be before the
        // window was told of the new device.
        return;
    }
    case kColBank:
        CPromptService::Current().Ask(QString::fromLatin1(kBankHeaderText), EPromptButtons::Ok,
                                      EPromptIcon::Information, this);
        return;
    default:
        return;
    }
    for (int row = 1; row <= RowCount(); ++row) FillRow(row);
    MarkSharedChannels();
}

// Adds a row below the given one, with 0 placing it first and larger values held to the last row.
// It changes only the grid's own lists and cells; the staff must already have a track.
void CTrackGridCtl::InsertRow(int after, KE::CStaffDescription* staff) {
    if (!staff) return;
    after = std::clamp(after, 0, RowCount());
    m_staves.insert(m_staves.begin() + after, staff);
    // A new row starts by following its instrument, so it shows the General MIDI names until a
    // name is edited.
    m_follows.insert(m_follows.begin() + after, true);
    m_filling = true;
    insertRow(after);
    m_filling = false;
    setRowItems(after + 1);
    // Rows below the new one have moved, so the numbers are written again. These writes may reach
    // the itemChanged handler, which has no action for column 0.
    for (int row = 1; row <= RowCount(); ++row)
        if (QTableWidgetItem* cell = item(row - 1, 0)) cell->setText(QString::number(row));
    FillRow(after + 1);
    MarkSharedChannels();
    SetCurrentRow(after + 1);
}

// Takes the row out of the grid only and leaves the song as it is.
void CTrackGridCtl::RemoveRow(int row) {
    if (row < 1 || row > RowCount()) return;
    m_staves.erase(m_staves.begin() + (row - 1));
    m_follows.erase(m_follows.begin() + (row - 1));
    m_filling = true;
    removeRow(row - 1);
    m_filling = false;
    for (int r = 1; r <= RowCount(); ++r)
        if (QTableWidgetItem* cell = item(r - 1, 0)) cell->setText(QString::number(r));
    // The row number is kept, so the row that moves up becomes current. If the last row was
    // removed the one above takes over, and an empty grid ends at 0.
    if (m_currentRow > RowCount()) m_currentRow = RowCount();
    MarkSharedChannels();
    SetCurrentRow(m_currentRow);
}

// Exchanges a row with the one below it, so the last row is refused. The tracks are fetched before
// the lists are swapped, as MoveTrack needs them in their old order.
void CTrackGridCtl::SwapRows(int row) {
    if (row < 1 || row >= RowCount()) return;
    KE::CTrack* upper = GetTrackOfRow(row);
    KE::CTrack* lower = GetTrackOfRow(row + 1);
    m_song.MoveTrack(m_undo, upper, lower);
    std::swap(m_staves[size_t(row - 1)], m_staves[size_t(row)]);
    // The flags must move with their staves, or FillRow would show one staff's names by the
    // other's rule.
    const bool follows = m_follows[size_t(row - 1)];
    m_follows[size_t(row - 1)] = m_follows[size_t(row)];
    m_follows[size_t(row)] = follows;
    FillRow(row);
    FillRow(row + 1);
    MarkSharedChannels();
    // The current row goes with its staff: with row 2 current, SwapRows(2) makes row 3 current.
    if (m_currentRow == row)
        SetCurrentRow(row + 1);
    else if (m_currentRow == row + 1)
        SetCurrentRow(row);
}

void CTrackGridCtl::SetDevice(int row, KE::CMidiDevice* device) {
    KE::CTrack* track = GetTrackOfRow(row);
    if (!track || !device) return;
    track->SetOutputDeviceName(m_undo, device->GetName());
    MarkSharedChannels();
    FillRow(row);
    // Written after FillRow, which would replace it with the bank's name. The raw bank number in
    // brackets stays until the row is next filled.
    const QString bank = QStringLiteral("(%1)").arg(track->GetBank());
    if (QTableWidgetItem* cell = item(row - 1, kColBank)) cell->setText(bank);
}

// Changes the display only, not the track. The argument counts from 0 and the cell from 1, and a
// value outside 0 to 15 blanks the cell.
void CTrackGridCtl::SetChannelCell(int row, int channel) {
    if (QTableWidgetItem* cell = item(row - 1, kColChannel))
        cell->setText(channel >= 0 && channel < 16 ? QString::number(channel + 1) : QString());
}

// Shows names without storing them in the track. The guard keeps the writes from reaching
// OnNameEdited, which would record them as edits.
void CTrackGridCtl::SetNameCells(int row, const QString& name, const QString& abbreviation) {
    if (row < 1 || row > RowCount()) return;
    const bool was = m_filling;
    m_filling = true;
    m_follows[size_t(row - 1)] = false;
    item(row - 1, kColStaff)->setText(name);
    item(row - 1, kColAbbr)->setText(abbreviation);
    item(row - 1, kColFollows)->setText(QStringLiteral("0"));
    m_filling = was;
}

// Recolours the Chnl cell of each row, because one change of channel, device or mute can alter the
// mark of other rows. The uses are gathered in the order of m_staves, so flag row - 1 belongs to
// that row.
void CTrackGridCtl::MarkSharedChannels() {
    std::vector<CTrackGridRules::SChannelUse> uses;
    for (KE::CStaffDescription* staff : m_staves) {
        const KE::CTrack* track = staff->GetTrack();
        uses.push_back(
            {track->GetOutputDeviceName(), track->GetMidiChannel(), track->IsDrumTrack() != 0, staff->GetPlays() != 0});
    }
    const std::vector<bool> shared = CTrackGridRules::SharedChannels(uses);
    const bool was = m_filling;
    m_filling = true;
    for (int row = 1; row <= RowCount(); ++row)
        if (QTableWidgetItem* cell = item(row - 1, kColChannel))
            cell->setBackground(shared[size_t(row - 1)] ? QBrush(kSharedCell) : QBrush(Qt::white));
    m_filling = was;
}

QColor CTrackGridCtl::ChannelColour(int row) const {
    const QTableWidgetItem* cell = item(row - 1, kColChannel);
    // Gives an invalid colour when the row has no Chnl cell.
    return cell ? cell->background().color() : QColor();
}

void CTrackGridCtl::FitColumnsToWidth(int width) {
    // Setting a column width can lead to another resize, so a call that arrives during the loop
    // returns at once.
    if (m_fitting) return;
    m_fitting = true;
    const CTrackGridRules::Widths widths = CTrackGridRules::ComputeColumnWidths(width);
    for (int i = 0; i < CTrackGridRules::kColumns; ++i) setColumnWidth(i, widths[size_t(i)]);
    m_fitting = false;
}

// Stores the widths under the newer key, which ParseWidths prefers from then on over the older
// list.
void CTrackGridCtl::SaveColumnWidths() const {
    if (!m_profile) return;
    CTrackGridRules::Widths widths{};
    for (int i = 0; i < CTrackGridRules::kColumns; ++i) widths[size_t(i)] = columnWidth(i);
    m_profile->WriteProfileString(CTrackGridRules::kSection, CTrackGridRules::kWidthsKey,
                                  CTrackGridRules::FormatWidths(widths).toStdString().c_str());
}

}  // namespace CX
