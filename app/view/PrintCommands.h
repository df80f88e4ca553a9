#pragma once
// The score view's print, page setup, print parts and MusicXML export
// commands; the view passes the commands it does not handle itself.
namespace CX {

class CQVView;

class CPrintCommands {
public:
    // True when the command was one of these.
    static bool OnCommand(CQVView& view, int id);
};

}  // namespace CX
