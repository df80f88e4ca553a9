#pragma once
// The song document: owns one song, opens and saves song files, keeps the
// title and path rules of song, MIDI and karaoke paths, and tells its views
// after every edit.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/CommandId.h"
#include "app/shell/ShellDocument.h"
#include "scrivel/foundation/EngineResult.h"

namespace KE {
class CSong;
struct CSongLoadOptions;
}  // namespace KE

namespace CX {

class CDocumentView;
class CUpdateHintDoEngraving;

class CQVDoc : public CShellDocument {
public:
    // Asks where to save; empty when the user cancelled. `proposed` is the
    // full path the dialog starts with, `kind` the file dialog kind.
    using SaveNameProvider = std::function<QString(const QString& proposed, int kind)>;
    // The song file bytes of a built-in song ("MIDI Device Test", "Next
    // PlayList Song"); empty when the program holds none by that name.
    using BuiltInSongSource = std::function<QByteArray(const QString& name)>;

    static constexpr const char* kDeviceTestPath = "MIDI Device Test";
    static constexpr const char* kNextPlayListPath = "Next PlayList Song";
    static constexpr const char* kDrumNotesPath = "Drum Notes of Patch";
    static constexpr int kCommandClearUndoHistory = CommandId::EditClearUndoHistory;
    static constexpr int kCommandAddToRecentList = CommandId::FileAddToRecentList;

    CQVDoc();
    ~CQVDoc() override;

    // ---- CShellDocument ----
    QString Title() const override { return m_title; }
    KE::CUndoManager* UndoManager() override;
    bool SaveModified() override;
    bool OnCommand(int id) override;
    // The file the song was read from or last saved to; a path made from
    // another file's name and never written does not count.
    bool ShowsFile(const QString& path) const override;

    virtual bool OnOpenDocument(const QString& path);
    // Saves as a song file through a whole-or-nothing write; a failure keeps
    // the old file, the earlier path and the modified state.
    bool OnSaveDocument(const QString& path);
    virtual void SetPathName(const QString& path, bool addToRecent = true);
    void SetPathNameOrClear(const QString& path);
    void SetTitle(const QString& title);
    const QString& GetPathName() const { return m_path; }

    // Save: a MIDI or karaoke path (or none) saves as.
    bool OnFileSave();
    bool OnFileSaveAs();

    // "Clear undo history": asks first, as it cannot itself be undone.
    bool CanClearUndoHistory() const;
    bool OnClearUndoHistory();

    // Writes the song as a MIDI (or karaoke) file; the song stays as it was.
    bool SaveAsMidi(const QString& path, bool karaoke, int ticks1 = 480, int ticks2 = 480);
    // The export command's work once the name is chosen: quantize to the
    // written music and write out repeats are the dialog's two boxes.
    bool ExportMidi(const QString& path, bool karaoke, bool quantize, bool writeOutRepeats);
    // The export command with its file dialog.
    bool OnExportMidi(bool karaoke);

    bool UpdateViewsAfterEdit(KE::CSong* song, int measure);
    void UpdateAllViews(int hint, const CUpdateHintDoEngraving* engraving = nullptr);
    void RefreshAllViews();
    void AddView(CDocumentView* view);
    void RemoveView(CDocumentView* view);

    KE::CSong* GetSong() const { return m_song.get(); }
    // Takes the song (deleting the one held, undo recording off first).
    void SetSong(std::unique_ptr<KE::CSong> song);
    void DeleteSong();
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    bool IsFromMidi() const { return m_fromMidi; }
    // A karaoke file: named .kar, or marked as one inside.
    bool IsKaraoke() const { return m_karaoke; }

    // The program's settings for a new, transcribed or template song: with
    // `apply` off only every track's volume is made explicit; with
    // `takeTitle` the song's name becomes its title.
    virtual void ApplyDefaults(bool apply, bool takeTitle);
    // The same for a song without a document (MIDI files read for the host).
    static void ApplyDefaultsToSong(KE::CSong& song, bool apply, bool takeTitle, bool fromMidi, bool withFonts = true);
    // The settings' default fonts, by purpose, into the song's current part.
    static void CopyDefaultFonts(KE::CSong& song);

    // Undo, redo and clearing the history do nothing while the sequencer
    // runs; the program asks the sequencer, tests may answer instead.
    using SequencerRunningQuery = std::function<bool()>;
    static void SetSequencerRunningQuery(SequencerRunningQuery query);
    static bool IsSequencerRunning();

    // One view update after the undo list moved the history.
    void AfterUndoRedo(bool undone) override;

    // The host callbacks every song of a document gets.
    static void SongBeforeChangeCallback(KE::CSong* song, void* document);
    // How this document's songs are read from files and memory.
    KE::CSongLoadOptions LoadOptions();
    static int SongAfterEditCallback(KE::CSong* song, void* document, int measure);

    // Tests and the program choose how Save As asks for a name.
    static void SetSaveNameProvider(SaveNameProvider provider);
    // Set by whoever holds the built-in songs (none: they cannot be opened).
    static void SetBuiltInSongSource(BuiltInSongSource source);
    static bool IsBuiltInSongPath(const QString& path);

    static QString ZeroLengthText(const QString& path);
    // The song file that is the template of transcribed MIDI files.
    static constexpr const char* kMidiTemplateFileName = "MidiFileDefault.ond";

protected:
    bool OpenBuiltInSong(const QString& name);
    // The bytes of the program's song of that name; empty when it has none.
    static QByteArray BuiltInSong(const QString& name);
    // Shows the open or save failure; `result` carries the engine's text.
    void ReportSaveLoadException(const QString& path, const KE::CEngineResult& result, bool saving);
    static void SetStatus(const QString& text);
    static bool IsZeroLength(const QString& path);
    QString AskSaveName(const QString& proposed, int kind);
    static bool AllowReplace(const QString& path);
    const std::vector<CDocumentView*>& Views() const { return m_views; }

    std::unique_ptr<KE::CSong> m_song;
    QString m_path;
    QString m_title;
    bool m_modified = false;
    bool m_needsDefaults = false;
    bool m_fromMidi = false;
    bool m_karaoke = false;
    bool m_redoRunning = false;
    // The path was made from another file's name and was never written here.
    bool m_askBeforeReplacing = false;

private:
    std::vector<CDocumentView*> m_views;
    // The export dialog's two boxes, as last chosen.
    bool m_exportQuantize = false;
    bool m_exportWriteOut = false;
};

}  // namespace CX
