/*
 * Shows the play lists of a folder and the songs of the chosen list, and carries out the commands
 * that edit, open and play them. The constructor builds the controls from a table, connects them
 * and then fills the lists: the folder text leads to FillPlayLists, and the selected list to
 * LoadSongs. Edits run the other way, since a command changes the rows of the song widget and
 * WritePlayList then writes those rows to the file. Code that changes a list itself blocks the
 * list's signals and calls the follow-up step by hand, so each load happens once. After a partial
 * read m_listWritable is false, and commands that would rewrite the file must stop before touching
 * the rows.
 */
#include "app/dialogs/PlayListBar.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/dialogs/MruComboBox.h"
#include "app/dialogs/PlayListFile.h"
#include "app/shell/PromptService.h"

namespace CX {

namespace {

// A row's text is just the shown name. The path as the play list file holds it is kept under this
// role, and WritePlayList writes it back from here.
constexpr int kStoredPathRole = Qt::UserRole + 1;

const QString kNoPlayListText = QStringLiteral("Cannot add song.  Please add or select playlist first.");
const QString kAlreadyListedText = QStringLiteral("Cannot add song '%1' because name is already in playlist.");

void tell(const QString& text, QWidget* parent) {
    CPromptService::Current().Ask(text, EPromptButtons::Ok, EPromptIcon::Warning, parent);
}

// The template's controls in dialog units: id, x, y, width, height, text.
struct STemplateControl {
    // The id picks the widget class in the constructor, where an id without a case of its own
    // becomes a push button, and it also becomes the widget's object name.
    int id;
    int x, y, w, h;
    // Null for the combo and the two lists, whose cases in the constructor never read it.
    const char* text;
};
// In the order the layout walks them.
constexpr STemplateControl kTemplate[] = {
    {CPlayListBar::kFolderButton, 104, 5, 32, 14, "Folder..."},
    {CPlayListBar::kFolderCombo, 3, 6, 98, 12, nullptr},
    {CPlayListBar::kAddPlayList, 104, 27, 32, 14, "Add..."},
    {CPlayListBar::kRemovePlayList, 104, 45, 32, 14, "Remove"},
    {CPlayListBar::kRenamePlayList, 104, 63, 32, 14, "Rename..."},
    {CPlayListBar::kPlayLists, 2, 27, 98, 71, nullptr},
    {CPlayListBar::kPlayButton, 3, 105, 32, 14, "Play"},
    {CPlayListBar::kSongsLabel, 3, 123, 75, 8, "Songs in playlist"},
    {CPlayListBar::kOpenSong, 104, 136, 32, 14, "Open >>"},
    {CPlayListBar::kAddOpenSong, 104, 154, 32, 14, "<< Add"},
    {CPlayListBar::kAddSongFiles, 104, 172, 32, 14, "Add..."},
    {CPlayListBar::kRemoveSong, 104, 190, 32, 14, "Remove"},
    {CPlayListBar::kSongUp, 104, 209, 32, 14, "Up"},
    {CPlayListBar::kSongDown, 104, 228, 32, 14, "Down"},
    {CPlayListBar::kSongs, 2, 136, 98, 107, nullptr},
    {CPlayListBar::kAutoPlay, 3, 247, 61, 10, "Auto play next song"},
    {CPlayListBar::kLoop, 3, 259, 62, 10, "Loop songs in playlist"},
};
// One unit beyond the right edge of the right-hand buttons, 104 + 32 = 136.
constexpr int kTemplateWidth = 137;
// The last check box ends exactly here, 259 + 10 = 269; BuildLayout adds the margin below it in
// pixels.
constexpr int kTemplateHeight = 269;

// The range test depends on the numeric order of the ids, so renumbering them can move a button
// out of the right-hand column. LayoutControls handles the folder button before it asks this.
bool isRightButton(int id) {
    return id == CPlayListBar::kAddOpenSong || (id >= CPlayListBar::kAddPlayList && id <= CPlayListBar::kOpenSong);
}

// Draws the songs by state: the playing one green, the next one pale green
// while the list plays, the selection as usual otherwise.
class CSongListDelegate : public QStyledItemDelegate {
public:
    // The bar is passed as parent so that it deletes the delegate; setItemDelegate does not take
    // ownership.
    explicit CSongListDelegate(CPlayListBar& bar) : QStyledItemDelegate(&bar), m_bar(bar) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) return;
        const bool listPlaying = m_bar.Player().IsListPlaying();
        const bool selected = option.state & QStyle::State_Selected;
        QColor background = option.palette.color(QPalette::Base);
        QColor foreground = option.palette.color(QPalette::Text);
        // The match is by shown title, not by row or path. This test comes before the selection,
        // so the playing song stays green when it is also selected.
        if (listPlaying && text == m_bar.ActiveSongTitle()) {
            foreground = Qt::black;
            background = QColor(0, 192, 0);
        } else if (selected) {
            // While the list plays, a selected row that is not the auto-play target falls through
            // both tests and keeps the plain colours.
            if (!listPlaying) {
                background = option.palette.color(QPalette::Highlight);
                foreground = option.palette.color(QPalette::HighlightedText);
            } else if (m_bar.Player().IsAutoPlayTarget(index.row())) {
                background = QColor(192, 255, 192);
            }
        }
        painter->save();
        painter->fillRect(option.rect, background);
        painter->setPen(foreground);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }

    // The width is a token single letter, so long titles do not give the list a horizontal scroll
    // range. The height is what counts, and with uniform item sizes one row's hint serves for all
    // rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics metrics(option.font);
        return {metrics.horizontalAdvance(QStringLiteral("X")), metrics.height()};
    }

private:
    CPlayListBar& m_bar;
};

}  // namespace

// ---- name dialog ----

CPlayListNameDlg::CPlayListNameDlg(const QString& caption, QStringList names, int index, const QString& name,
                                   QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_names(std::move(names)), m_index(index) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter playlist name:"), this));
    m_edit = new QLineEdit(name, this);
    m_edit->setObjectName(QStringLiteral("1185"));
    layout->addWidget(m_edit);
    layout->addWidget(MakeButtonBox());
}

QString CPlayListNameDlg::Name() const { return m_edit->text(); }

// Closes the dialog only for a name that is not empty and not taken. On a refusal the base accept
// is not called, so the dialog stays open with the focus back in the edit field.
void CPlayListNameDlg::accept() {
    const QString name = Name();
    QString refusal;
    if (name.isEmpty()) {
        refusal = QStringLiteral("The new PlayList name cannot be blank.");
    } else {
        // The row m_index is exempt, so a play list being renamed may keep its name or change just
        // its letter case. With -1 no row is exempt and each name counts as taken.
        for (int i = 0; i < m_names.size(); ++i)
            if (i != m_index && m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                refusal = QStringLiteral("This playlist name is already used.");
    }
    if (!refusal.isEmpty()) {
        tell(refusal, this);
        m_edit->setFocus();
        return;
    }
    CDialogWithHelp::accept();
}

// ---- the bar ----

CPlayListBar::CPlayListBar(CPlayListHost& host, SEnvironment environment, QWidget* parent)
    : QWidget(parent), m_env(std::move(environment)) {
    setObjectName(QStringLiteral("PlayListBar"));
    // Must exist before FillPlayLists runs below, because LoadSongs ends by asking the player for
    // its host.
    m_player = std::make_unique<CPlayListPlayer>(*this, host);
    QFont bold = font();
    bold.setBold(true);
    for (const STemplateControl& control : kTemplate) {
        QWidget* widget = nullptr;
        switch (control.id) {
        case kFolderCombo:
            widget = m_folders = new CMRUComboBox(this);
            m_folders->setEditable(true);
            // Qt must not add typed text as an entry; OnChooseFolder decides itself which folders
            // are added.
            m_folders->setInsertPolicy(QComboBox::NoInsert);
            break;
        case kPlayLists:
            widget = m_lists = new QListWidget(this);
            // Sorting means an added row can land anywhere, so code that adds one has to find it
            // again by name or by item, not assume it is last.
            m_lists->setSortingEnabled(true);
            break;
        case kSongs:
            widget = m_songs = new QListWidget(this);
            m_songs->setItemDelegate(new CSongListDelegate(*this));
            m_songs->setUniformItemSizes(true);
            // Lets eventFilter see the Delete key before the list widget handles it.
            m_songs->installEventFilter(this);
            break;
        case kSongsLabel:
            widget = m_label = new QLabel(QString::fromLatin1(control.text), this);
            break;
        case kAutoPlay:
            widget = m_autoPlay = new QCheckBox(QString::fromLatin1(control.text), this);
            break;
        case kLoop:
            widget = m_loop = new QCheckBox(QString::fromLatin1(control.text), this);
            break;
        default: {
            auto* button = new QPushButton(QString::fromLatin1(control.text), this);
            button->setFont(bold);
            button->setAutoDefault(false);
            widget = button;
            if (control.id == kPlayButton) m_play = button;
            break;
        }
        }
        widget->setObjectName(QString::number(control.id));
        m_controls.emplace_back(control.id, widget);
    }
    static const std::pair<int, const char*> tips[] = {
        {kAddPlayList, "Create a new playlist, initially empty, to which you will add songs."},
        {kRemovePlayList, "Delete a playlist, but only after you have removed or moved all of the songs from it."},
        {kRenamePlayList, "Change the name of a playlist."},
        {kAddSongFiles, "Add one or more song to the current playlist, by copying them from a folder."},
        {kRemoveSong, "Remove a song from a playlist, without deleting it."},
        {kSongUp, "Move the position of the song up in the playlist."},
        {kSongDown, "Move the position of the song down in the playlist."},
        {kOpenSong, "View the notes for one of the songs in the playlist."},
    };
    // Control gives null for an id that is not in kTemplate, and neither this loop nor the
    // connections below check for that, so each id used here needs a table entry.
    for (const auto& [id, tip] : tips) Control(id)->setStatusTip(QString::fromLatin1(tip));
    // Needs all widgets to exist, as it measures their captions and size hints. LayoutControls has
    // nothing to place until this has filled m_layout.
    BuildLayout();

    const auto button = [this](int id) { return static_cast<QPushButton*>(Control(id)); };
    connect(button(kFolderButton), &QPushButton::clicked, this, [this] { OnChooseFolder(); });
    connect(button(kAddPlayList), &QPushButton::clicked, this, [this] { OnAddPlayList(); });
    connect(button(kRemovePlayList), &QPushButton::clicked, this, [this] { OnRemovePlayList(); });
    connect(button(kRenamePlayList), &QPushButton::clicked, this, [this] { OnRenamePlayList(); });
    connect(m_play, &QPushButton::clicked, this, [this] { m_player->OnPlayOrStop(); });
    connect(button(kOpenSong), &QPushButton::clicked, this, [this] { OnOpenSong(); });
    connect(button(kAddOpenSong), &QPushButton::clicked, this, [this] { OnAddOpenSong(); });
    connect(button(kAddSongFiles), &QPushButton::clicked, this, [this] { OnAddSongFiles(); });
    connect(button(kRemoveSong), &QPushButton::clicked, this, [this] { OnRemoveSong(); });
    connect(button(kSongUp), &QPushButton::clicked, this, [this] { MoveSong(true); });
    connect(button(kSongDown), &QPushButton::clicked, this, [this] { MoveSong(false); });
    // clicked is sent for the user's clicks but not for setChecked, so restoring the two options
    // at the end of the constructor does not trigger it.
    connect(m_autoPlay, &QCheckBox::clicked, this, [this] { RepaintSongs(); });
    connect(m_loop, &QCheckBox::clicked, this, [this] { RepaintSongs(); });
    connect(m_lists, &QListWidget::currentRowChanged, this, [this] { LoadSongs(); });
    connect(m_songs, &QListWidget::currentRowChanged, this, [this] { OnSongSelChange(); });
    // The first press of a double click already makes the row current, so OnSongSelChange has run
    // for a newly chosen row by the time this plays it.
    connect(m_songs, &QListWidget::itemDoubleClicked, this, [this] { m_player->PlaySelectedSong(); });
    // activated is sent for a choice by the user, not for setCurrentIndex. That is why the
    // constructor and OnChooseFolder call FillPlayLists themselves.
    connect(m_folders, &QComboBox::activated, this, [this] { FillPlayLists(); });

    m_folders->SetStore(m_env.store);
    m_folders->SetSection(QString::fromLatin1(kFolderSection));
    m_folders->SetEntryFormat(QStringLiteral("File #%d"));
    m_folders->SetMaxEntries(CMRUComboBox::kDefaultMaxEntries);
    m_folders->SetRefillAfterAdd(true);
    m_folders->SetSaveAfterAdd(true);
    m_folders->LoadList();
    m_folders->RefillCombo();
    // With no remembered folder the songs folder becomes the first entry. It goes in through the
    // plain addItem of QComboBox, not through the combo's own AddItem that OnChooseFolder uses for
    // a chosen folder.
    if (m_folders->count() == 0 && m_env.songsFolder) {
        const QString songs = m_env.songsFolder();
        if (!songs.isEmpty()) m_folders->addItem(songs);
    }
    if (m_folders->count() > 0) m_folders->setCurrentIndex(0);
    FillPlayLists();

    const std::string section = kOptionsSection;
    // Both options count as on when the store holds no value for them.
    m_autoPlay->setChecked(m_env.store.GetProfileInt(section, "AutoPlayNextSong", 1) != 0);
    m_loop->setChecked(m_env.store.GetProfileInt(section, "LoopSongs", 1) != 0);
}

CPlayListBar::~CPlayListBar() {
    // The lists go after the player: their last signals must not reach it.
    m_songs->disconnect(this);
    m_lists->disconnect(this);
    const std::string section = kOptionsSection;
    // The options are written here and not at each click, so the store must still be usable when
    // the bar is destroyed.
    m_env.store.WriteProfileInt(section, "AutoPlayNextSong", m_autoPlay->isChecked() ? 1 : 0);
    m_env.store.WriteProfileInt(section, "LoopSongs", m_loop->isChecked() ? 1 : 0);
}

// Returns null for an id that no table entry created.
QWidget* CPlayListBar::Control(int id) const {
    for (const auto& [controlId, widget] : m_controls)
        if (controlId == id) return widget;
    return nullptr;
}

// ---- layout ----

void CPlayListBar::BuildLayout() {
    // Dialog units from the bar's font, as a dialog template is sized.
    const QFontMetrics metrics(font());
    // A horizontal unit is a quarter of the average letter width. If the 52 letters measure 364
    // pixels, the average is 7 and the unit 1.75 pixels.
    double unitX = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                   52.0 / 4.0;
    // A vertical unit is an eighth of the font height, so a height of 16 gives 2 pixels.
    const double unitY = metrics.height() / 8.0;
    // The template was drawn for a narrower font: every button's text must fit.
    for (const STemplateControl& control : kTemplate)
        if (auto* button = qobject_cast<QPushButton*>(Control(control.id)))
            unitX = std::max(unitX,
                             (QFontMetrics(button->font()).horizontalAdvance(button->text()) + 10) / double(control.w));
    // Defined after the loop because it copies the final unitX. A caption 60 pixels wide on a
    // 32-unit button needs (60 + 10) / 32 = 2.19, which then replaces 1.75 for all controls and
    // keeps the columns in proportion. Adding 0.5 rounds to the nearest pixel.
    const auto px = [unitX](int x) { return int(x * unitX + 0.5); };
    const auto py = [unitY](int y) { return int(y * unitY + 0.5); };
    m_layout.clear();
    int bottom = py(kTemplateHeight);
    for (const STemplateControl& control : kTemplate) {
        QRect rect(px(control.x), py(control.y), px(control.w), py(control.h));
        QWidget* widget = Control(control.id);
        // These widgets may need more height than the template gives. Check boxes and the label
        // may widen too; the combo may not, because its width follows the bar's in LayoutControls.
        if (control.id == kFolderCombo || qobject_cast<QCheckBox*>(widget) || qobject_cast<QLabel*>(widget)) {
            rect.setHeight(std::max(rect.height(), widget->sizeHint().height()));
            if (control.id != kFolderCombo) rect.setWidth(std::max(rect.width(), widget->sizeHint().width()));
        }
        // QRect::bottom is the last row inside the rectangle, so the 3 leaves a small margin under
        // the lowest control.
        bottom = std::max(bottom, rect.bottom() + 3);
        // Both rectangles start equal. LayoutControls always computes from templateRect, so
        // repeated resizing does not add up rounding or shifts.
        m_layout.push_back({control.id, rect, rect});
    }
    // The layout moves everything down by what the folder button gains.
    const QRect& folder = m_layout.front().templateRect;
    // With a vertical unit of 2 the button has top 10 and height 28, so 28 / 2 - 10 = 4 pixels are
    // added, the same shift that LayoutControls applies.
    bottom += std::max(0, folder.height() / 2 - folder.top());
    m_templateSize = QSize(px(kTemplateWidth), bottom);
}

// Places the controls for a given bar size in one walk through m_layout. The order of the table
// matters: a control takes the downward shift gathered from the entries before it, so the buttons
// beside a list come before that list and stay level with its top.
void CPlayListBar::LayoutControls(int width, int height) {
    // Negative when the bar is narrower than the template; the right-hand buttons then move left
    // and the lists shrink.
    const int dx = width - m_templateSize.width();
    // Spare height is shared in thirds, one for the play lists and two for the songs. With 90
    // spare pixels q is 30, so the play lists grow by 30 and the songs by 60. A bar shorter than
    // the template gives a negative q.
    const int q = (height - m_templateSize.height()) / 3;
    // The shift for the entries still to come; it grows each time a control above them moves or
    // grows.
    int y = 0;
    int downBottom = 0, limit = 0;
    for (SLayoutEntry& entry : m_layout) {
        QRect r = entry.templateRect.translated(0, y);
        if (entry.id == kFolderButton) {
            r.translate(dx, 0);
            // Puts the top of the button at half its height. With top 10 and height 28 the shift
            // is 14 - 10 = 4, and storing it in y moves the rest down as well.
            const int shift = r.height() / 2 - entry.templateRect.top();
            r.translate(0, shift);
            y = shift;
        } else if (entry.id == kFolderCombo) {
            r.setRight(r.right() + dx);
        } else if (entry.id == kPlayLists) {
            r.setRight(r.right() + dx);
            r.setBottom(r.bottom() + q);
            y += q;
        } else if (isRightButton(entry.id)) {
            r.translate(dx, 0);
            // Records where the lower button column ends, with a quarter of a button's height as
            // spare room. The kSongs branch needs both values, so "Down" must come before the
            // songs in the table.
            if (entry.id == kSongDown) {
                downBottom = r.bottom();
                limit = downBottom + r.height() / 4;
            }
        } else if (entry.id == kSongs) {
            r.setRight(r.right() + dx);
            r.setBottom(r.bottom() + 2 * q);
            y += 2 * q;
            // A short bar never lets the songs end above the "Down" button.
            if (r.bottom() < limit) {
                // The check boxes below move past the button too. If "Down" ends at 484 with limit
                // 491 and the songs would end at 470, y grows by 21 and the songs are stretched to
                // end at 484.
                y += limit - r.bottom();
                r.setBottom(downBottom);
            }
        }
        entry.rect = r;
        // In a very small bar the right or bottom edge can pass the opposite one; normalized swaps
        // them, so the widget never gets a negative size.
        if (QWidget* widget = Control(entry.id)) widget->setGeometry(r.normalized());
    }
}

void CPlayListBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls(event->size().width(), event->size().height());
}

// Delete in the song list removes the selected song. Returning true keeps the key from the list
// widget itself.
bool CPlayListBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_songs && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemoveSong();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- files ----

QString CPlayListBar::PlayListFolder() const {
    // Read afresh at each call, so the paths built from it follow the text the combo shows at that
    // moment.
    const QString text = m_folders->currentText();
    if (!text.isEmpty()) return QDir::cleanPath(text);
    // May be empty when there is no provider; FillPlayLists checks for that before it creates a
    // play list.
    return m_env.songsFolder ? m_env.songsFolder() : QString();
}

QString CPlayListBar::PlayListPath(const QString& name) const {
    return CPlayListFile::PlayListPath(PlayListFolder(), name);
}

QString CPlayListBar::SelectedPlayListPath() const {
    QListWidgetItem* item = m_lists->currentItem();
    return item ? PlayListPath(item->text()) : QString();
}

// Besides reading the folder this can write to it: a folder without play lists gets an empty one
// named "New". CreatePlayList then loads the songs itself, while the other two branches call
// LoadSongs directly.
void CPlayListBar::FillPlayLists() {
    {
        // Without the block, clearing and selecting would each set off LoadSongs through
        // currentRowChanged.
        const QSignalBlocker block(m_lists);
        m_lists->clear();
        for (const QString& name : CPlayListFile::ListPlayLists(PlayListFolder())) {
            auto* item = new QListWidgetItem(name);
            item->setToolTip(QDir::toNativeSeparators(PlayListPath(name)));
            m_lists->addItem(item);
        }
        if (m_lists->count() > 0) m_lists->setCurrentRow(0);
    }
    if (m_lists->count() > 0)
        LoadSongs();
    else if (!PlayListFolder().isEmpty())
        CreatePlayList(QStringLiteral("New"));
    else
        LoadSongs();
}

// Replaces the song rows with those of the selected play list, or leaves them empty when none is
// selected. No row is made current, so until one is chosen SelectedSong is -1 and an added song
// goes in at the top.
void CPlayListBar::LoadSongs() {
    {
        const QSignalBlocker block(m_songs);
        m_songs->clear();
    }
    // The flag belongs to the list shown before, so it is reset before the new file is read.
    m_listWritable = true;
    m_unwritableMessage.clear();
    const QString path = SelectedPlayListPath();
    if (!path.isEmpty()) {
        const CPlayListFile::SRead read = CPlayListFile::Read(path);
        const QSignalBlocker block(m_songs);
        for (const QString& stored : read.songs) {
            auto* item = new QListWidgetItem(CPlayListFile::ShownName(stored));
            item->setData(kStoredPathRole, stored);
            m_songs->addItem(item);
        }
        // The songs that could be read are shown, but writing just these back would lose the rest,
        // so edits are refused from here until another load. The message is kept for
        // RefuseUnwritable to repeat.
        if (read.partial) {
            m_listWritable = false;
            m_unwritableMessage = read.message;
            tell(read.message, this);
        }
    }
    FocusActiveScoreView();
}

// Returns true when the command must stop, after telling the user why. Callers ask before they
// change a row, so the widget does not drift from a file that may not be written.
bool CPlayListBar::RefuseUnwritable() {
    if (m_listWritable) return false;
    tell(m_unwritableMessage, this);
    return true;
}

// Passes all rows, in their shown order, to be written as the new contents of the list. A failed
// write is reported here, so callers need no message of their own.
bool CPlayListBar::WritePlayList() {
    const QString path = SelectedPlayListPath();
    if (path.isEmpty() || !m_listWritable) return false;
    std::vector<QString> songs;
    for (int i = 0; i < m_songs->count(); ++i) songs.push_back(StoredPath(i));
    if (CPlayListFile::Write(path, PlayListFolder(), songs)) return true;
    tell(QStringLiteral("Cannot rewrite playlist file: %1").arg(QDir::toNativeSeparators(path)), this);
    return false;
}

// Creates the file first and adds the row after that, so a failure leaves the list widget as it
// was.
bool CPlayListBar::CreatePlayList(const QString& name) {
    const QString path = PlayListPath(name);
    if (!CPlayListFile::CreateEmpty(path)) {
        tell(QStringLiteral("Could not create playlist file: %1").arg(QDir::toNativeSeparators(path)), this);
        return false;
    }
    {
        const QSignalBlocker block(m_lists);
        auto* item = new QListWidgetItem(name);
        item->setToolTip(QDir::toNativeSeparators(path));
        m_lists->addItem(item);
        QStringList names;
        for (int i = 0; i < m_lists->count(); ++i) names << m_lists->item(i)->text();
        // The widget has sorted the new row into place, so its index is looked up by name.
        m_lists->setCurrentRow(CPlayListFile::FindByName(names, name));
    }
    LoadSongs();
    return true;
}

// Returns an empty string when the song cannot be found. `report` is true for a command, which
// should explain the failure, and false for a mere change of selection.
QString CPlayListBar::ResolveSongPath(const QString& stored, bool report) const {
    QString missing;
    const QString path = CPlayListFile::Resolve(stored, PlayListFolder(), &missing);
    // The message needs a non-const parent widget, while this method is const.
    if (path.isEmpty() && report) tell(missing, const_cast<CPlayListBar*>(this));
    return path;
}

// ---- songs ----

int CPlayListBar::SongCount() const { return m_songs->count(); }

int CPlayListBar::SelectedSong() const { return m_songs->currentRow(); }

// Moves the selection silently: OnSongSelChange does not run, so neither the status text nor the
// player's prepared path changes.
void CPlayListBar::SelectSong(int index) {
    const QSignalBlocker block(m_songs);
    m_songs->setCurrentRow(index);
}

// An index out of range, such as -1 for no selection, gives an empty string.
QString CPlayListBar::StoredPath(int index) const {
    QListWidgetItem* item = m_songs->item(index);
    return item ? item->data(kStoredPathRole).toString() : QString();
}

QStringList CPlayListBar::SongNames() const {
    QStringList names;
    for (int i = 0; i < m_songs->count(); ++i) names << m_songs->item(i)->text();
    return names;
}

bool CPlayListBar::IsAutoPlay() const { return m_autoPlay->isChecked(); }
bool CPlayListBar::IsLoop() const { return m_loop->isChecked(); }
// An item view draws its rows on the viewport, so that is the widget to update.
void CPlayListBar::RepaintSongs() { m_songs->viewport()->update(); }
void CPlayListBar::SetPlayButtonText(const QString& text) { m_play->setText(text); }

// Reduced by ShownName so that it can be compared with the row texts. An empty result marks no
// row, since the delegate skips rows without text.
QString CPlayListBar::ActiveSongTitle() const {
    QString path;
    if (!m_env.activeSong || !m_env.activeSong(path) || path.isEmpty()) return {};
    return CPlayListFile::ShownName(path);
}

// The new row becomes current, so a following add goes in right after it. The signals are blocked,
// so this does not count as a selection by the user.
void CPlayListBar::InsertSong(int index, const QString& stored) {
    auto* item = new QListWidgetItem(CPlayListFile::ShownName(stored));
    item->setData(kStoredPathRole, stored);
    const QSignalBlocker block(m_songs);
    m_songs->insertItem(index, item);
    m_songs->setCurrentRow(index);
}

// ---- commands ----

void CPlayListBar::FocusActiveScoreView() {
    if (CPlayListHost::View view = m_player->Host().ActiveView()) m_player->Host().FocusView(view);
}

void CPlayListBar::OnChooseFolder() {
    if (!m_env.chooseFolder) return;
    const QString folder = QDir::cleanPath(m_env.chooseFolder(PlayListFolder()));
    // An empty result and "." both count as no choice.
    if (folder.isEmpty() || folder == QLatin1String(".")) return;
    int index = m_folders->findText(folder);
    if (index < 0) {
        m_folders->AddItem(folder);
        // AddItem may rebuild the entries, so the index is looked up again. If the folder is still
        // absent, it is put in at the top directly.
        index = m_folders->findText(folder);
        if (index < 0) {
            m_folders->insertItem(0, folder);
            index = 0;
        }
    }
    m_folders->setCurrentIndex(index);
    FillPlayLists();
}

// The names are in row order, so a row index passed along with them points at the right name.
static QStringList playListNames(QListWidget* lists) {
    QStringList names;
    for (int i = 0; i < lists->count(); ++i) names << lists->item(i)->text();
    return names;
}

void CPlayListBar::OnAddPlayList() {
    QString name;
    if (m_env.askName && m_env.askName(QStringLiteral("Add Playlist"), playListNames(m_lists), -1, name))
        CreatePlayList(name);
    FocusActiveScoreView();
}

void CPlayListBar::OnRemovePlayList() {
    const int index = m_lists->currentRow();
    if (index >= 0) {
        const QString text = QStringLiteral(
            "This will not delete any song files, but this will delete\nthe playlist, which is a list of the songs "
            "played.\n\nAre you sure you wish to delete this playlist?");
        if (CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Question, this) ==
            EPromptAnswer::Yes) {
            // Taken before the row goes, because the path is built from the current item.
            const QString path = SelectedPlayListPath();
            if (!QFile::remove(path)) {
                tell(QStringLiteral("Could not delete playlist file: %1").arg(QDir::toNativeSeparators(path)), this);
            } else {
                {
                    const QSignalBlocker block(m_lists);
                    delete m_lists->takeItem(index);
                    // Selects the row that moved up, or the new last one. Removing row 4 of 5
                    // gives min(4, 3) = 3; removing the only row gives min(0, -1) = -1, and
                    // LoadSongs then leaves the songs empty.
                    m_lists->setCurrentRow(std::min(index, m_lists->count() - 1));
                }
                LoadSongs();
            }
        }
    }
    FocusActiveScoreView();
}

void CPlayListBar::OnRenamePlayList() {
    const int index = m_lists->currentRow();
    if (index >= 0) {
        QString name = m_lists->item(index)->text();
        // Taken before the dialog and the row change, while the current item still has the old
        // name.
        const QString oldPath = SelectedPlayListPath();
        if (m_env.askName && m_env.askName(QStringLiteral("Rename Playlist"), playListNames(m_lists), index, name)) {
            const QString newPath = PlayListPath(name);
            // A change of letter case only is a rename of the same file.
            if (oldPath != newPath && !QFile::rename(oldPath, newPath)) {
                tell(QStringLiteral("Could not rename playlist file: %1").arg(QDir::toNativeSeparators(oldPath)), this);
            } else {
                {
                    const QSignalBlocker block(m_lists);
                    // The row is replaced rather than edited so that it is sorted in under its new
                    // name. It is then selected by item, because its index may have changed.
                    delete m_lists->takeItem(index);
                    auto* item = new QListWidgetItem(name);
                    item->setToolTip(QDir::toNativeSeparators(newPath));
                    m_lists->addItem(item);
                    m_lists->setCurrentItem(item);
                }
                LoadSongs();
            }
        }
    }
    FocusActiveScoreView();
}

bool CPlayListBar::OpenSelectedSong() {
    const int index = SelectedSong();
    if (index < 0) return false;
    const QString path = ResolveSongPath(StoredPath(index), true);
    if (path.isEmpty()) return false;
    CPlayListHost& host = m_player->Host();
    // A song that is already open is brought forward and not opened a second time.
    if (CPlayListHost::View view = host.FindViewOfPath(path)) {
        host.FocusView(view);
        host.ActivateView(view);
        return true;
    }
    if (!m_env.openSong || !m_env.openSong(path)) {
        tell(QStringLiteral("Cannot open file %1, perhaps because it has been deleted\nor renamed, or else corrupted "
                            "or improperly formatted.")
                 .arg(QDir::toNativeSeparators(path)),
             this);
        return false;
    }
    // Success means that a view for this path now exists; a true result from openSong is not
    // enough.
    return host.FindViewOfPath(path) != nullptr;
}

void CPlayListBar::OnOpenSong() {
    OpenSelectedSong();
    FocusActiveScoreView();
}

void CPlayListBar::OnAddOpenSong() {
    QString path;
    const bool hasSong = m_env.activeSong && m_env.activeSong(path);
    if (m_lists->currentRow() < 0) {
        tell(kNoPlayListText, this);
    } else if (!hasSong) {
        tell(QStringLiteral("There is no song opened to add to the playlist."), this);
    } else if (path.isEmpty() || !QFileInfo(path).isAbsolute()) {
        // A song never saved has no file a play list could name.
        tell(QStringLiteral("The song has not been saved to a file yet.  Please save it before adding it to the "
                            "playlist."),
             this);
    } else if (!RefuseUnwritable()) {
        const QFileInfo info(path);
        const QString title = CPlayListFile::ShownName(info.fileName());
        // Duplicates are judged by shown name, so a song of the same name from another folder is
        // refused as well.
        if (CPlayListFile::FindByName(SongNames(), title) >= 0) {
            tell(kAlreadyListedText.arg(title), this);
        } else {
            // Goes in after the selected song, or at row 0 when none is selected, since -1 + 1 =
            // 0. The stored path is the file's folder joined with the shown title.
            InsertSong(SelectedSong() + 1, info.absolutePath() + QLatin1Char('/') + title);
            WritePlayList();
        }
    }
    FocusActiveScoreView();
}

void CPlayListBar::OnAddSongFiles() {
    if (m_lists->currentRow() < 0) {
        tell(kNoPlayListText, this);
        return;
    }
    if (RefuseUnwritable()) return;
    const QStringList files = m_env.chooseSongFiles ? m_env.chooseSongFiles(PlayListFolder()) : QStringList();
    if (files.isEmpty()) return;
    // With row 2 selected, three new files go to rows 3, 4 and 5 in the order chosen. A skipped
    // duplicate does not advance the position, so no gap arises.
    int at = SelectedSong() + 1;
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo info(files.at(i));
        const QString title = CPlayListFile::ShownName(info.fileName());
        // The names are collected again for each file, so two chosen files with the same title are
        // caught too.
        if (CPlayListFile::FindByName(SongNames(), title) >= 0) {
            QString text = kAlreadyListedText.arg(title);
            // After the last file there is nothing left to continue with, so a plain message
            // replaces the question.
            if (i + 1 == files.size()) {
                tell(text, this);
                break;
            }
            text += QStringLiteral("\n\nDo you wish to continue adding other selected songs?");
            if (CPromptService::Current().Ask(text, EPromptButtons::YesNo, EPromptIcon::Question, this) !=
                EPromptAnswer::Yes)
                break;
            continue;
        }
        InsertSong(at++, info.absolutePath() + QLatin1Char('/') + title);
    }
    // Written once after the loop, also when the user stopped early, so the songs added up to then
    // are kept.
    WritePlayList();
    FocusActiveScoreView();
}

void CPlayListBar::OnRemoveSong() {
    const int index = SelectedSong();
    if (index >= 0 && !RefuseUnwritable()) {
        {
            const QSignalBlocker block(m_songs);
            delete m_songs->takeItem(index);
            // Keeps a neighbour selected, so pressing Delete again removes the next song, or the
            // new last one at the end.
            m_songs->setCurrentRow(std::min(index, m_songs->count() - 1));
        }
        WritePlayList();
    }
    FocusActiveScoreView();
}

void CPlayListBar::MoveSong(bool up) {
    const int index = SelectedSong();
    const int target = up ? index - 1 : index + 1;
    if (index >= 0 && target >= 0 && target < SongCount() && !RefuseUnwritable()) {
        // Copied before the item is deleted, because the path lives in the item's data.
        const QString stored = StoredPath(index);
        {
            const QSignalBlocker block(m_songs);
            delete m_songs->takeItem(index);
        }
        // The target is right for both directions even though the row is already out. Moving A
        // down in A, B, C leaves B, C, and inserting at 1 gives B, A, C; moving C up leaves A, B,
        // and inserting at 1 gives A, C, B.
        InsertSong(target, stored);
        WritePlayList();
    }
    FocusActiveScoreView();
}

void CPlayListBar::OnSongSelChange() {
    const int index = SelectedSong();
    // With no current row, the status text and the prepared path stay as they are.
    if (index < 0) return;
    // Resolved quietly, so stepping through a list with absent files brings up no messages.
    const QString path = ResolveSongPath(StoredPath(index), false);
    if (m_env.showStatus) m_env.showStatus(QDir::toNativeSeparators(path));
    RepaintSongs();
    // Passed on even when empty, so a song that cannot be found does not leave the previous song's
    // path prepared.
    m_player->SetPreparedPath(path);
}

}  // namespace CX
