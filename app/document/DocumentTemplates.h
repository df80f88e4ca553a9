#pragma once
// The document templates of songs, MIDI, karaoke, RMID and MusicXML files:
// made at start, they open files as documents and make new songs.
#include <QString>
#include <functional>
#include <memory>

namespace KE {
class CClipboard;
}

namespace CX {

class CQVDoc;
class CShellView;

class CDocumentTemplates {
public:
    // Makes the view of an opened document; the view owns the document.
    using ViewFactory = std::function<CShellView*(std::unique_ptr<CQVDoc> document)>;

    // Makes the program's documents the ones the main frame opens, shown in
    // the views the factory makes (a plain view of the song without one).
    static void Register(ViewFactory views = nullptr);
    // The document for the file, opened; null when that failed (reported).
    static std::unique_ptr<CQVDoc> OpenDocument(const QString& path);
    // The song template's open without a file: a new song document in its
    // view (the shell's document manager calls it); null when that failed.
    static CShellView* NewSongView(bool buildSong);
    // "New from clipboard": the clipboard's music as a new song in its view;
    // null when the clipboard is empty (said so).
    static CShellView* NewSongFromClipboard(KE::CClipboard* clipboard);
    // Whether the file is opened as a MIDI document.
    static bool IsMidiPath(const QString& path);

    // How a file is opened: by its suffix, else by its first bytes.
    enum class EFileKind { Song, Midi, MusicXml, Unknown };
    static EFileKind FileKindOf(const QString& path);
    // The message for a file the program cannot open, naming what it is.
    static QString UnknownFileText(const QString& path);
};

}  // namespace CX
