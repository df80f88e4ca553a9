#pragma once
// The dialogs the text tools (free text, page text, sound change, rehearsal
// mark and the tools built on them) open, as replaceable slots: the program
// fills them with the real dialogs, tests with scripted answers. An unset
// slot counts as cancelled.
#include <QString>

#include <functional>

#include "scrivel/foundation/FontDescription.h"

namespace KE {
class CMidiDevice;
class CSong;
class CTrack;
}  // namespace KE

namespace CX {

// What the object font dialog edits: the font of one kind of score text.
struct SObjectFont {
    KE::CSong* song = nullptr;
    // The font purpose of the text kind (13 free text, 12 page text ...).
    int purpose = 13;
    // The window title ("Select Font for Free Text" ...).
    QString caption;
    // In: the objects' font; out after OK: the chosen one.
    KE::CFontDescription font;
    // Out: the user chose the kind's default font (the objects get none of their own).
    bool usePurposeFont = false;
};

// What the instrument sound change dialog edits for one change of a staff.
struct SSoundChangeRequest {
    KE::CSong* song = nullptr;
    KE::CTrack* track = nullptr;
    KE::CMidiDevice* device = nullptr;
    // In and out: 16-bit bank value, program 0..127, the shown text.
    int bank = 0;
    int program = 0;
    QString text;
};

struct CTextToolDialogs {
    // The object font dialog ("Select Font"); false when cancelled.
    std::function<bool(SObjectFont& request)> objectFont;
    // The mixed-text dialog on a text and its font; false when cancelled,
    // else the text holds the result.
    std::function<bool(KE::CSong& song, QString& text, const KE::CFontDescription& font)> mixedText;
    // The default-font dialog, opened on a font purpose; it applies its own changes.
    std::function<void(int purpose)> defaultFonts;
    // The instrument sound change dialog; false when cancelled.
    std::function<bool(SSoundChangeRequest& request)> soundChange;

    // The set in use: the installed one, else the program's.
    static CTextToolDialogs& Current();
    static void Install(CTextToolDialogs* dialogs);
};

}  // namespace CX
