#pragma once
// CBiabExchange: the text files exchanged with the outside accompaniment
// program. The input file carries the song's form, tempo, key, meter, style
// changes and chord symbols; the output list names the parts the program
// made, one MIDI file each. Rows are written ending CR CR LF, as the program
// expects from a text-mode writer; reading accepts LF, CR LF and CR CR LF.
#include <string>
#include <string_view>
#include <vector>

#include "scrivel/foundation/KeySigDef.h"

namespace KE {

class CSong;

// What the input file is written from.
struct SBiabInputRecord {
    CSong* song = nullptr;
    std::string outputTextFile;
    std::string executablePath;
    // The program posts no messages to this one: its row is always 0.
    int windowHandle = 0;
    // 2 when two lead-in measures precede the song, else 0.
    int firstCountedMeasure = 0;
    // Counted from the measure after the intro.
    int chorusBegin = 0;
    int chorusEnd = 0;
    int tempo = 120;  // quarter notes per minute
    std::string styleFilePath;
    std::string partMarker;
    CKeySigDef key;
};

// One part the program generated.
struct SBiabOutputPart {
    std::string name;
    int slot = 0;
    int channel = 0;  // 10 is the drum channel
    int patch = 0;
    int bank0 = 0;
    int bank32 = 0;
};

class CBiabExchange {
public:
    static constexpr const char* kInputFileName = "BBInput.txt";
    static constexpr const char* kOutputFileName = "BBoutput.txt";
    static constexpr const char* kFolderFileName = "BBIOFolder.txt";
    static constexpr const char* kPartExtension = ".TRK";
    // The output list is read no further than this.
    static constexpr size_t kMaxOutputBytes = 1 << 20;

    // The input file's bytes; false with the message for a meter the program
    // cannot accompany or a song without measures.
    static bool FormatInput(const SBiabInputRecord& record, std::string& bytes, std::string& message);
    // FormatInput written to the path.
    static bool PrepareBiabInput(const SBiabInputRecord& record, const std::string& path, std::string& message);

    // The parts of an output list's text; false with the message when the
    // program could not find the style.
    static bool ParseOutput(std::string_view text, std::vector<SBiabOutputPart>& parts, std::string& message);
    static bool ReadOutput(const std::string& path, std::vector<SBiabOutputPart>& parts, std::string& message);

    // A part's name is used as a file name in the exchange folder: it may
    // name nothing outside it.
    static bool IsPlainPartName(std::string_view name);

    // Text with every line feed stored as CR LF, as a text-mode writer does.
    static std::string AsTextMode(std::string_view text);
};

}  // namespace KE
