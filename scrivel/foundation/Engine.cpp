/*
 * Keeps the process-wide state that joins the engine to its application: callbacks, switches, a
 * save version and the start and end steps. Callbacks and switches are atomics that can be
 * replaced without a lock, while the instance, the services and the started flag change under
 * g_startLock. EngineInit stores the services and runs its steps from the argument; EngineExit
 * later runs its own from the stored copy.
 */
#include "scrivel/foundation/Engine.h"

#include <atomic>
#include <mutex>

namespace KE {

namespace {
// Registered on the UI thread, read from any engine thread.
std::atomic<EngineHostCallback> g_host{nullptr};
std::atomic<EngineEventCallback> g_eventCallback{nullptr};
std::atomic<EngineSelectionHook> g_selectionHook{nullptr};
std::atomic<bool> g_trace{false};
std::atomic<bool> g_reportErrors{false};
std::atomic<int> g_saveVersion{0};

std::mutex g_startLock;
void* g_instance = nullptr;
bool g_started = false;
CEngineServices g_services;
}  // namespace

void SetEngineHostCallback(EngineHostCallback callback) { g_host.store(callback); }

int CallEngineHost(int code, void* data) {
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the callback in between.
    const EngineHostCallback host = g_host.load();
    return host ? host(code, data) : 0;
}

int ShowHostMessage(const char* text) { return CallEngineHost(kHostShowMessage, const_cast<char*>(text)); }

void SetEngineEventCallback(EngineEventCallback callback) { g_eventCallback.store(callback); }

void SetEngineSelectionHook(EngineSelectionHook hook) { g_selectionHook.store(hook); }

int CallEngineEventCallback(int code, CMidiEvent* event, std::intptr_t argument) {
    const EngineEventCallback cb = g_eventCallback.load();
    return cb ? cb(code, event, argument) : 0;
}

int CallEngineSelectionHook(int code, COndrel* object) {
    const EngineSelectionHook hook = g_selectionHook.load();
    return hook ? hook(code, object) : 0;
}

void EngineInit(void* instance, const CEngineServices& services) {
    // Held while the steps below run. The mutex is not recursive, so a step must not call
    // EngineExit, GetEngineInstance or IsEngineStarted.
    std::lock_guard<std::mutex> lock(g_startLock);
    g_instance = instance;
    g_services = services;
    if (services.createMidiSystem) services.createMidiSystem();
    // Processor faults are not translated into engine errors here: after a
    // fault the process cannot be trusted, and the crash handler ends it.
    if (services.buildMusicFontCharClasses) services.buildMusicFontCharClasses();
    if (services.buildEventTypeList) services.buildEventTypeList();
    if (services.buildRpnNameList) services.buildRpnNameList();
    // Set last, so a step that throws leaves the flag as it was.
    g_started = true;
}

void EngineExit() {
    std::lock_guard<std::mutex> lock(g_startLock);
    // Makes a second end, or an end without a start, do nothing.
    if (!g_started) return;
    if (g_services.removeMusicFont) g_services.removeMusicFont();
    if (g_services.deleteMidiSystem) g_services.deleteMidiSystem();
    g_services = CEngineServices();
    g_started = false;
}

void* GetEngineInstance() {
    std::lock_guard<std::mutex> lock(g_startLock);
    return g_instance;
}

bool IsEngineStarted() {
    std::lock_guard<std::mutex> lock(g_startLock);
    return g_started;
}

void EngineSetTraceToFile(bool on) {
    g_trace.store(on);
    if (on) TraceText("EngineSetTraceToFile(TRUE)");
}

bool GetEngineTraceToFile() { return g_trace.load(); }

void EngineSetReportErrors(bool on) { g_reportErrors.store(on); }

bool GetEngineReportErrors() { return g_reportErrors.load(); }

int GetSaveVersion() { return g_saveVersion.load(); }

// Every stored class keeps its one schema (versionable 600), so only the
// version number goes back to the current format.
void ResetSaveVersion() { g_saveVersion.store(0); }

void TraceText(const char*) {}

}  // namespace KE
