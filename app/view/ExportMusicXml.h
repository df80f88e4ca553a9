#pragma once
// The score view's Export MusicXML command: lyric check, file name, the
// score laid out on printed pages for the export, and the file written.
// The song is left as it was.
#include <QString>
#include <functional>

namespace CX {

class CPrintTarget;

class CExportMusicXml {
public:
    // Asks for the file name (the proposed name given); empty is Cancel.
    // Tests replace it.
    using FileHook = std::function<QString(const QString& proposedName)>;
    static void SetFileHook(FileHook hook);

    // The lyric question's list ("\n   %i lyrics in staff '%s'\n" a staff);
    // empty when every lyric stands on a note.
    static QString StrayLyricList(CPrintTarget& target);
    // The name proposed: the path's file title, else the document title.
    static QString ProposedName(CPrintTarget& target);

    // Runs the command; false when nothing was written.
    static bool Run(CPrintTarget& target);
};

}  // namespace CX
