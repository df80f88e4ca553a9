#pragma once
// The document of MusicXML files: the file is read into a new song as its
// notes stand (nothing is transcribed). The document keeps no path, so the
// first Save asks where the song file goes; the MusicXML file is never
// written over.
#include "app/document/CantrixDoc.h"

namespace CX {

class CMusicXmlDoc : public CCantrixDoc {
public:
    bool OnOpenDocument(const QString& path) override;
    // The title follows the file's name; the path stays empty.
    void SetPathName(const QString& path, bool addToRecent = true) override;

    // The suffixes the program reads as MusicXML.
    static bool IsMusicXmlPath(const QString& path);
};

}  // namespace CX
