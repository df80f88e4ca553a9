/*
 * Covers the per-thread store of the last engine error, the functions that raise COndrelException,
 * and the start, end and host callbacks of the engine. Raising with a positive code both fills the
 * store and throws, so the tests compare the caught exception with what GetLastEngineError returns
 * afterwards. The store keeps its content between calls on a thread, which is why tests clear or
 * seed it first. The engine tests follow the callbacks through a shared log, g_log, that each of
 * them points at a local vector and sets back to null.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "FoundationTestUtil.h"
#include "platform/core/Archive.h"
#include "scrivel/foundation/Engine.h"
#include "scrivel/foundation/OndrelException.h"

using namespace KE;

// A new thread is needed because the thread running the tests may already have stored errors. The
// strings start filled to show that the call empties them, and they are read only after join.
TEST(EngineError, StoreStartsEmptyOnEveryThread) {
    std::int32_t code = 0;
    std::string message = "x", detail = "y";
    std::thread t([&] { code = GetLastEngineError(&message, &detail); });
    t.join();
    EXPECT_EQ(code, 0xffff);
    EXPECT_EQ(message, "");
    EXPECT_EQ(detail, "");
}

TEST(EngineError, RaiseTable) {
    // clang-format off
    struct Case { std::int32_t code; const char* message; const char* detail; std::int32_t storedCode;
                  const char* storedMessage; const char* storedDetail; };
    // clang-format on
    const Case cases[] = {
        {10050, nullptr, nullptr, 10050, "Command is unexpectedly complex (warning 10050)", ""},
        {16222, "Cannot do that", "why", 16222, "Cannot do that", "why"},
        {16223, "Again", nullptr, 16223, "Again", ""},  // a raise never keeps an earlier detail
    };
    // The store is seeded with another error before each raise, so a text left over from it would
    // show up. With a null message the text is built from the code, as for 10050, and the old
    // message is not reused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearEngineWarning();
        SetLastEngineError(5, "old", "old detail");
        try {
            RaiseEngineError(c.code, c.message, c.detail);
            ADD_FAILURE() << "no throw";
        } catch (const COndrelException& e) {
            EXPECT_EQ(e.GetCode(), c.storedCode);
            EXPECT_EQ(e.GetMessage(), c.storedMessage);
            EXPECT_EQ(e.GetDetail(), c.storedDetail);
            EXPECT_STREQ(e.what(), c.storedMessage);
        }
        // The store must agree with the exception, because callers may look at either one.
        std::string m, d;
        EXPECT_EQ(GetLastEngineError(&m, &d), c.storedCode);
        EXPECT_EQ(m, c.storedMessage);
        EXPECT_EQ(d, c.storedDetail);
    }
}

// Codes of zero or below still throw, but the error stored before stays readable with both its
// texts.
TEST(EngineError, CodeZeroThrowsWithoutStoring) {
    SetLastEngineError(777, "previous", "previous detail");
    EXPECT_THROW(RaiseEngineError(0, "ignored", "ignored"), COndrelException);
    EXPECT_THROW(RaiseEngineError(-3, "ignored", nullptr), COndrelException);
    std::string m, d;
    EXPECT_EQ(GetLastEngineError(&m, &d), 777);
    EXPECT_EQ(m, "previous");
    EXPECT_EQ(d, "previous detail");
}

// 0xffff is the code of a cleared store. Neither it nor 0 counts as a warning, while the stored 43
// does.
TEST(EngineError, StoreAccessors) {
    ClearEngineWarning();
    EXPECT_FALSE(HasEngineWarning());
    std::string m = "junk", d = "junk";
    EXPECT_EQ(GetLastEngineError(&m, &d), 0xffff);
    EXPECT_EQ(m, "");
    EXPECT_EQ(d, "");
    SetLastEngineError(42, "first", "detail");
    // The code changes to 43 while "first" and "detail" stay, so a caller that passes null texts
    // can end up with a new code beside an older message.
    SetLastEngineError(43, nullptr, nullptr);  // null texts leave the stored ones
    EXPECT_TRUE(HasEngineWarning());
    EXPECT_EQ(GetLastEngineError(&m, &d), 43);
    EXPECT_EQ(m, "first");
    EXPECT_EQ(d, "detail");
    SetLastEngineError(0, "zero", nullptr);  // code 0: the texts are not handed out
    EXPECT_EQ(GetLastEngineError(&m, &d), 0);
    // A transaction's start stores 0: a later check must not throw an old text.
    EXPECT_FALSE(HasEngineWarning());
    EXPECT_EQ(m, "");
    // Both outputs are optional; a caller that wants only the code passes null.
    EXPECT_EQ(GetLastEngineError(nullptr, nullptr), 0);
}

// The usual order for steps that report failure by their return value: clear the store, run the
// step, then throw the stored reason if there is one and an own error only if not. Without the
// clearing, an error left from earlier work could be thrown as the reason.
TEST(EngineError, WarningThenThrowPattern) {
    auto nestedStep = [] {
        SetLastEngineError(10821, "Nested reason", nullptr);
        return false;
    };
    ClearEngineWarning();
    try {
        if (!nestedStep()) {
            // ThrowEngineException throws what the store holds, here 10821 with the nested text,
            // so the general error 99 below is not reached.
            if (HasEngineWarning()) ThrowEngineException();
            RaiseEngineError(99, "own", nullptr);
        }
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 10821);
        EXPECT_EQ(e.GetMessage(), "Nested reason");
    }
}

TEST(EngineError, InternalErrorText) {
    try {
        // The directory part is cut off, so the message does not depend on where the sources were
        // built.
        RaiseInternalError(123, "/some/build/path/Conductor.cpp");
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetMessage(), "Command is unexpectedly complex (Conductor.cpp:123)");
    }
    // Must stay directly above the line with the macro, because the expected text contains that
    // line's number.
    const int line = __LINE__ + 1;
    ExpectEngineError(1, [] { KE_INTERNAL_ERROR(); });
    std::string m;
    GetLastEngineError(&m, nullptr);
    EXPECT_EQ(m, "Command is unexpectedly complex (EngineErrorTest.cpp:" + std::to_string(line) + ")");
}

// A double word needs four bytes and only one is there. RaiseArchiveError turns the platform
// exception into an engine error: the given name "song file" goes into the message, and the
// platform's own text is kept in the detail.
TEST(EngineError, ArchiveFailureBecomesEngineError) {
    const std::uint8_t bytes[] = {1};
    CArchive ar(bytes, sizeof bytes);
    try {
        try {
            ar.ReadDWord();
        } catch (const CArchiveException& e) {
            RaiseArchiveError(e, "song file");
        }
        ADD_FAILURE();
    } catch (const COndrelException& e) {
        EXPECT_EQ(e.GetCode(), kDamagedFileError);
        EXPECT_EQ(e.GetMessage(), "The song file is damaged or incomplete and cannot be read.");
        EXPECT_NE(e.GetDetail().find("unexpected end of file"), std::string::npos);
    }
}

TEST(EngineError, EachThreadKeepsItsOwnError) {
    ClearEngineWarning();
    SetLastEngineError(100, "ui thread", nullptr);
    std::vector<std::thread> workers;
    // One int per worker, so the threads write to separate objects. A vector of bool packs its
    // elements into shared storage, and writing neighbours from different threads would be a data
    // race.
    std::vector<int> ok(8, 0);
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([i, &ok] {
            for (int k = 0; k < 200; ++k) {
                // The text differs by worker and grows by one character each round, so a message
                // from another thread or an earlier round cannot match.
                const std::string text = "worker " + std::to_string(i) + std::string(size_t(k), 'x');
                try {
                    RaiseEngineError(200 + i, text.c_str(), nullptr);
                } catch (const COndrelException& e) {
                    std::string m;
                    // Returning early leaves this worker's entry at 0, which the main thread
                    // reports after joining.
                    if (GetLastEngineError(&m, nullptr) != 200 + i || m != text || e.GetMessage() != text) return;
                }
            }
            ok[size_t(i)] = 1;
        });
    for (auto& w : workers) w.join();
    for (int v : ok) EXPECT_EQ(v, 1);
    std::string m;
    // The workers raised 1600 errors in between, and this thread still finds its own.
    EXPECT_EQ(GetLastEngineError(&m, nullptr), 100);
    EXPECT_EQ(m, "ui thread");
}

// ----- start, end and host -----

namespace {
// The callbacks below capture nothing and reach the log through this pointer. It must go back to
// null before the vector it points to goes out of scope; while it is null, Log does nothing.
std::vector<std::string>* g_log = nullptr;
void Log(const char* s) {
    if (g_log) g_log->push_back(s);
}
// Answers like a host with a main window: for kHostMainWindow, data points to a pointer that
// receives the handle, and 1 reports success. Other requests are only logged and answered with 0.
int RecordingHost(int code, void* data) {
    Log(("host " + std::to_string(code)).c_str());
    if (code == kHostMainWindow) *static_cast<void**>(data) = reinterpret_cast<void*>(0x1234);
    return code == kHostMainWindow ? 1 : 0;
}
}  // namespace

// Four services run at the start and two at the end, where the music font goes before the MIDI
// system. The instance is just an address that comes back unchanged.
TEST(Engine, StartAndEndInOrder) {
    std::vector<std::string> log;
    g_log = &log;
    CEngineServices s;
    s.createMidiSystem = [] { Log("create midi"); };
    s.buildMusicFontCharClasses = [] { Log("char classes"); };
    s.buildEventTypeList = [] { Log("event types"); };
    s.buildRpnNameList = [] { Log("rpn names"); };
    s.removeMusicFont = [] { Log("remove font"); };
    s.deleteMidiSystem = [] { Log("delete midi"); };
    int instance = 0;
    EngineInit(&instance, s);
    EXPECT_TRUE(IsEngineStarted());
    EXPECT_EQ(GetEngineInstance(), &instance);
    EngineExit();
    // The log below holds each closing step once, so the second call must not run them again.
    EngineExit();  // a second end does nothing
    EXPECT_FALSE(IsEngineStarted());
    g_log = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"create midi", "char classes", "event types", "rpn names", "remove font",
                                             "delete midi"}));
}

// With no callback set, each of these calls answers 0, and the window variable keeps the value the
// caller put in.
TEST(Engine, HostRequestsAnswerZeroWithoutHost) {
    SetEngineHostCallback(nullptr);
    void* window = reinterpret_cast<void*>(0x77);
    EXPECT_EQ(CallEngineHost(kHostMainWindow, &window), 0);
    EXPECT_EQ(window, reinterpret_cast<void*>(0x77));
    EXPECT_EQ(ShowHostMessage("hello"), 0);
    EXPECT_EQ(CallEngineEventCallback(1, nullptr, 0), 0);
    EXPECT_EQ(CallEngineSelectionHook(1, nullptr), 0);

    std::vector<std::string> log;
    g_log = &log;
    SetEngineHostCallback(&RecordingHost);
    EXPECT_EQ(CallEngineHost(kHostMainWindow, &window), 1);
    EXPECT_EQ(window, reinterpret_cast<void*>(0x1234));
    // ShowHostMessage reaches the host as request 0, seen as "host 0" in the log, and passes on
    // the host's answer.
    EXPECT_EQ(ShowHostMessage("hello"), 0);
    SetEngineHostCallback(nullptr);
    // Taking the callback away has effect at once: this call adds no third entry to the log.
    EXPECT_EQ(CallEngineHost(kHostMainWindow, &window), 0);
    g_log = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"host 10", "host 0"}));

    // The hooks' results are passed through unchanged: 1 + 10 gives 11 and 0 + 20 gives 20.
    SetEngineEventCallback([](int code, CMidiEvent*, std::intptr_t) { return code + 10; });
    SetEngineSelectionHook([](int code, COndrel*) { return code + 20; });
    EXPECT_EQ(CallEngineEventCallback(1, nullptr, 0), 11);
    EXPECT_EQ(CallEngineSelectionHook(0, nullptr), 20);
    // Cleared again so that later tests in the same process start without hooks.
    SetEngineEventCallback(nullptr);
    SetEngineSelectionHook(nullptr);
}

// Checks the defaults before changing anything, so it relies on no other test leaving a switch on,
// and it turns its own switches off again for a repeated run.
TEST(Engine, Switches) {
    EXPECT_FALSE(GetEngineTraceToFile());
    EXPECT_FALSE(GetEngineReportErrors());
    EXPECT_EQ(GetSaveVersion(), 0);
    EngineSetTraceToFile(true);
    EngineSetReportErrors(true);
    EXPECT_TRUE(GetEngineTraceToFile());
    EXPECT_TRUE(GetEngineReportErrors());
    EngineSetTraceToFile(false);
    EngineSetReportErrors(false);
    ResetSaveVersion();
    EXPECT_EQ(GetSaveVersion(), 0);
}
