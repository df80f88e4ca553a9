#pragma once
// A new song that shows a patch's drum notes: one quarter note per drum note,
// in the patch's order, written at its playback or its recording pitch, its
// name under it; the staff plays on the patch's device, bank and program, on
// the drum channel.
#include <QByteArray>
#include <string>

namespace KE {
class CMidiProgram;
}

namespace CX {

class CQVApp;

class CDrumNotesSong {
public:
    // The notes as a Standard MIDI File, written at their pitches; empty
    // when the patch has no drum notes.
    static QByteArray MidiFile(const KE::CMidiProgram& program, bool recording);
    // The song file bytes of the last song asked for (the documents' built-in source).
    static QByteArray PendingSongBytes();
    // Opens the song as a new document; false when nothing could be shown.
    static bool Open(CQVApp& app, KE::CMidiProgram& program, bool recording);
};

}  // namespace CX
