#pragma once
// Engine start and end, its switches, and the host callback through which the
// engine asks the application for services (message boxes, the main window,
// product version, progress windows, tool states).
//
// The start and end steps that belong to later subsystems (the MIDI system,
// the music font's character classes, the event editor's lists) are handed in
// as CEngineServices, so the foundation does not depend on those subsystems.
#include <cstdint>

namespace KE {

class CMidiEvent;
class COndrel;

// Host request codes the engine sends.
enum EngineHostRequest : int {
    kHostShowMessage = 0,
    kHostProductVersion = 3,
    kHostImportMidiFile = 4,
    kHostHidesInstrumentSoundChanges = 5,
    kHostNewPartPageOptions = 6,
    kHostNoteSnapUnit = 7,
    kHostNoteEntryOption = 8,
    kHostPaletteState = 9,
    kHostMainWindow = 10,
    kHostLyricVerse = 11,
    kHostAdjustmentBarlineMode = 12,
    kHostTextMeasurements = 13,
    kHostChordToolState = 15,
    kHostProgress = 16,
    kHostProgressCancellable = 17,
};

using EngineHostCallback = int (*)(int code, void* data);
using EngineEventCallback = int (*)(int code, CMidiEvent* event, std::intptr_t argument);
using EngineSelectionHook = int (*)(int code, COndrel* object);

void SetEngineHostCallback(EngineHostCallback callback);
// 0 when no host is registered.
int CallEngineHost(int code, void* data);
int ShowHostMessage(const char* text);
void SetEngineEventCallback(EngineEventCallback callback);
void SetEngineSelectionHook(EngineSelectionHook hook);
int CallEngineEventCallback(int code, CMidiEvent* event, std::intptr_t argument);
int CallEngineSelectionHook(int code, COndrel* object);

// The steps of start and end that later subsystems provide; any may be null.
struct CEngineServices {
    void (*createMidiSystem)() = nullptr;  // the MIDI port manager with the record/play engine
    void (*buildMusicFontCharClasses)() = nullptr;
    void (*buildEventTypeList)() = nullptr;
    void (*buildRpnNameList)() = nullptr;
    void (*removeMusicFont)() = nullptr;  // only what the drawing context installed
    void (*deleteMidiSystem)() = nullptr;
};

// Start: keeps the instance, creates the MIDI system, builds the music font's
// character classes, then the event-type and RPN name lists.
void EngineInit(void* instance, const CEngineServices& services);
// End: removes the music font, deletes the MIDI system.
void EngineExit();
void* GetEngineInstance();
bool IsEngineStarted();

void EngineSetTraceToFile(bool on);
bool GetEngineTraceToFile();
void EngineSetReportErrors(bool on);
bool GetEngineReportErrors();
int GetSaveVersion();
void ResetSaveVersion();

// The engine's trace output: deliberately discards its text.
void TraceText(const char* text);

}  // namespace KE
