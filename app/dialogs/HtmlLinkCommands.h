#pragma once
// The information pages' links, as the program runs them: a click posts the
// link's command to the page's view, to run after the click has returned,
// and the text browser never follows the link itself. The view's own table
// names the commands; the MIDI-files page is opened from here.
#include <QString>

namespace CX {

class CAppSettings;
class CQVHtmlView;

class CHtmlLinkCommands {
public:
    // Link clicks of this view post their command; a link without a target posts nothing.
    static void Attach(CQVHtmlView& view);
    // Every information view is attached as it is first shown.
    static void AttachToEveryView();
    // The command a click on `link` posts (0: none), posted to the view.
    static int PostLinkCommand(CQVHtmlView& view, const QString& link);

    // The page that lists MIDI files: the stored address when it is a web
    // address, else the built-in one.
    static QString MidiFilesAddress(const CAppSettings* settings);
    static void FindMidiFiles();
};

}  // namespace CX
