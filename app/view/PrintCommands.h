#pragma once
// The score view's print, page setup, print parts and MusicXML export
// commands; the view passes the commands it does not handle itself.
namespace CX {

class CQVView;

class CPrintCommands {
public:
    static constexpr int kCmdPageSetup = 57605;
    static constexpr int kCmdPrint = 57607;
    static constexpr int kCmdPrintParts = 43046;
    static constexpr int kCmdExportMusicXml = 44020;

    // True when the command was one of these.
    static bool OnCommand(CQVView& view, int id);
};

}  // namespace CX
