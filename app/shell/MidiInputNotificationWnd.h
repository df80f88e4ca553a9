#pragma once
// The hidden window of a recording: told that MIDI input arrived (24026),
// it drains the engine's input ring into the take's event builder and lets
// the view draw each new note at once.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/MessageReceiver.h"
#include "platform/core/Types.h"

namespace KE {
class CMidiInQueue;
class CMidiMessageBuilder;
}  // namespace KE

namespace CX {

class CMidiInputNotificationWnd : public CMessageReceiver {
public:
    static constexpr UINT kMsgMidiInputData = 24026;
    // Entries stamped earlier than this belong to before the count-in.
    static constexpr int kEarliestTick = -960;

    // Draws a note that just began (the view's recording hook).
    using NoteProc = std::function<void(int tick, DWORD message)>;
    // Takes the oldest entry of the ring; false when it is empty.
    using TakeProc = std::function<bool(std::int32_t& tick, DWORD& message, DWORD& extra)>;

    // Over the engine's input ring.
    CMidiInputNotificationWnd(KE::CMidiInQueue& ring, std::unique_ptr<KE::CMidiMessageBuilder> builder,
                              NoteProc drawNote, QObject* parent = nullptr);
    CMidiInputNotificationWnd(TakeProc take, std::unique_ptr<KE::CMidiMessageBuilder> builder, NoteProc drawNote,
                              QObject* parent = nullptr);
    ~CMidiInputNotificationWnd() override;

    // Takes every waiting entry; answers 0.
    int OnMidiInputData();

private:
    TakeProc m_take;
    std::unique_ptr<KE::CMidiMessageBuilder> m_builder;
    NoteProc m_drawNote;
};

}  // namespace CX
