#pragma once
// The document templates of songs, MIDI, karaoke and RMID files: made at
// start, they open files as documents and make new songs.
#include <QString>
#include <memory>

namespace CX {

class CQVDoc;

class CDocumentTemplates {
public:
    // Makes the program's documents the ones the main frame opens.
    static void Register();
    // The document for the file, opened; null when that failed (reported).
    static std::unique_ptr<CQVDoc> OpenDocument(const QString& path);
    // Whether the file is opened as a MIDI document.
    static bool IsMidiPath(const QString& path);
};

}  // namespace CX
