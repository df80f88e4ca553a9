#pragma once
// The document of MIDI, karaoke and RMID files: the file is read and
// transcribed into a new song, which then is saved as a song file beside it.
#include <memory>
#include <string>

#include "app/document/CantrixDoc.h"

namespace KE {
class CTranscriptionOptions;
}  // namespace KE

namespace CX {

class CMidiDoc : public CCantrixDoc {
public:
    CMidiDoc();

    bool OnOpenDocument(const QString& path) override;
    // The MIDI file goes to the recent list; the document's path is the same
    // name with the song extension, so the MIDI file is never overwritten.
    void SetPathName(const QString& path, bool addToRecent = true) override;

    // Reads and transcribes the file; without a document, quietly into
    // `song`. The layouts of the templates folder's "MidiFileDefault.ond"
    // (the full score) and "Extracted Part.ond" (each track's part) are
    // used when they exist. `result`, when given, says why it failed.
    static bool OpenMidiFile(const QString& path, CMidiDoc* document, bool stopPlayback,
                             std::unique_ptr<KE::CSong>& song, KE::CEngineResult* result = nullptr);
    // The transcription of an opened file as the settings ask for it; the
    // notes stay locked to the file's timing unless "LockMidiFileNotes" is off.
    static void FillTranscriptionOptions(KE::CTranscriptionOptions& options);
    // The engine's request for a song of no document (host request 4).
    static KE::CEngineResult ReadHostSong(const std::string& path, std::unique_ptr<KE::CSong>& song);

    // The name a page that is no MIDI file is moved to.
    static constexpr const char* kWebPageName = "CannotDownloadMidiFile.html";
};

}  // namespace CX
