#pragma once
// The "Playlists" bar: a folder of play lists, the play lists in it, the
// songs of the selected one, and the commands that edit them, open a song
// and play the list. Every change of the song list rewrites the list's file.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/CommandId.h"

#include "app/dialogs/PlayListPlayer.h"
#include "app/shell/DialogWithHelp.h"
#include "platform/core/SettingsStore.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace CX {

class CMRUComboBox;

// "Play List Name": refuses an empty name and one another play list has.
class CPlayListNameDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 2213;

    // `index` is the play list being renamed (-1 when adding).
    CPlayListNameDlg(const QString& caption, QStringList names, int index, const QString& name,
                     QWidget* parent = nullptr);
    QString Name() const;
    QLineEdit* NameEdit() const { return m_edit; }
    void accept() override;

private:
    QStringList m_names;
    int m_index;
    QLineEdit* m_edit = nullptr;
};

class CPlayListBar : public QWidget {
public:
    // Control ids of the bar's template.
    enum EControl {
        kFolderCombo = 1451,
        kFolderButton = 48943,
        kPlayLists = 48920,
        kAddPlayList = 48931,
        kRemovePlayList = 48932,
        kRenamePlayList = 48933,
        kPlayButton = 48944,
        kSongsLabel = 1647,
        kSongs = 48919,
        kOpenSong = 48938,
        kAddOpenSong = 1648,
        kAddSongFiles = 48934,
        kRemoveSong = 48935,
        kSongUp = 48936,
        kSongDown = 48937,
        kAutoPlay = 1645,
        kLoop = 1516
    };
    static constexpr int kBarId = CommandId::ViewPlaylists;
    static constexpr const char* kOptionsSection = "PlayList";
    static constexpr const char* kFolderSection = "PlayListFolderMRU";

    // What the bar asks of the program; tests give their own answers.
    struct SEnvironment {
        CSettingsStore store;
        // The program's songs folder (made first when the user agrees).
        std::function<QString()> songsFolder;
        // "Select Folder for Playlists"; empty when cancelled.
        std::function<QString(const QString& start)> chooseFolder;
        // The songs to add, as full paths; empty when cancelled.
        std::function<QStringList(const QString& folder)> chooseSongFiles;
        // The name dialog: false on Cancel.
        std::function<bool(const QString& caption, const QStringList& names, int index, QString& name)> askName;
        // The active song's file ("" when there is no song, or it has no file).
        std::function<bool(QString& path)> activeSong;
        // Opens the file as a document from the play list; false when that failed.
        std::function<bool(const QString& path)> openSong;
        std::function<void(const QString& text)> showStatus;
    };

    CPlayListBar(CPlayListHost& host, SEnvironment environment, QWidget* parent = nullptr);
    ~CPlayListBar() override;

    CPlayListPlayer& Player() { return *m_player; }
    QWidget* Control(int id) const;
    CMRUComboBox* FolderCombo() const { return m_folders; }
    QListWidget* PlayListBox() const { return m_lists; }
    QListWidget* SongList() const { return m_songs; }
    QPushButton* PlayButton() const { return m_play; }

    // ---- files ----
    QString PlayListFolder() const;
    QString PlayListPath(const QString& name) const;
    QString SelectedPlayListPath() const;
    void FillPlayLists();
    void LoadSongs();
    // False (after saying so) when the file could not be written.
    bool WritePlayList();
    bool CreatePlayList(const QString& name);
    // The existing file of a stored path; empty when none (said so when asked).
    QString ResolveSongPath(const QString& stored, bool report) const;
    // Whether the selected list's file was read whole: a part read is never rewritten.
    bool IsListWritable() const { return m_listWritable; }

    // ---- songs, as the player sees them ----
    int SongCount() const;
    int SelectedSong() const;
    // Moves the selection without the selection-change work.
    void SelectSong(int index);
    QString StoredPath(int index) const;
    QStringList SongNames() const;
    bool IsAutoPlay() const;
    bool IsLoop() const;
    void RepaintSongs();
    void SetPlayButtonText(const QString& text);
    // The file title of the active song (the song list shows it as playing).
    QString ActiveSongTitle() const;

    // ---- commands ----
    void OnChooseFolder();
    void OnAddPlayList();
    void OnRemovePlayList();
    void OnRenamePlayList();
    bool OpenSelectedSong();
    void OnOpenSong();
    void OnAddOpenSong();
    void OnAddSongFiles();
    void OnRemoveSong();
    void MoveSong(bool up);
    void OnSongSelChange();
    void FocusActiveScoreView();

    // Places the controls for the bar's size (as the template's rules say).
    void LayoutControls(int width, int height);
    QSize TemplateSize() const { return m_templateSize; }
    QSize sizeHint() const override { return m_templateSize; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SLayoutEntry {
        int id;
        QRect templateRect;
        QRect rect;
    };
    void BuildLayout();
    bool RefuseUnwritable();
    void InsertSong(int index, const QString& stored);

    SEnvironment m_env;
    std::unique_ptr<CPlayListPlayer> m_player;
    CMRUComboBox* m_folders = nullptr;
    QListWidget* m_lists = nullptr;
    QListWidget* m_songs = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_play = nullptr;
    QCheckBox* m_autoPlay = nullptr;
    QCheckBox* m_loop = nullptr;
    std::vector<std::pair<int, QWidget*>> m_controls;
    std::vector<SLayoutEntry> m_layout;
    QSize m_templateSize;
    bool m_listWritable = true;
    QString m_unwritableMessage;
};

}  // namespace CX
