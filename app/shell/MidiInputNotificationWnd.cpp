/*
 * Moves recorded MIDI input from a queue into the event builder and reports starting notes for
 * drawing. A kMsgMidiInputData message leads to OnMidiInputData, which empties the queue in one
 * go, so a later message may find nothing left.
 */
#include "app/shell/MidiInputNotificationWnd.h"

#include "scrivel/events/MidiMessageBuilder.h"
#include "scrivel/sequencer/MidiInQueue.h"

namespace CX {

// The ring is captured by reference and has to outlive this object.
CMidiInputNotificationWnd::CMidiInputNotificationWnd(KE::CMidiInQueue& ring,
                                                     std::unique_ptr<KE::CMidiMessageBuilder> builder,
                                                     NoteProc drawNote, QObject* parent)
    : CMidiInputNotificationWnd(
          [&ring](std::int32_t& tick, DWORD& message, DWORD& extra) { return ring.RemoveEntry(tick, message, extra); },
          std::move(builder), std::move(drawNote), parent) {}

CMidiInputNotificationWnd::CMidiInputNotificationWnd(TakeProc take, std::unique_ptr<KE::CMidiMessageBuilder> builder,
                                                     NoteProc drawNote, QObject* parent)
    : CMessageReceiver(
          [this](UINT message, WPARAM, LPARAM) {
              if (message == kMsgMidiInputData) OnMidiInputData();
          },
          parent),
      m_take(std::move(take)),
      m_builder(std::move(builder)),
      m_drawNote(std::move(drawNote)) {
    setObjectName(QStringLiteral("MidiNotify"));
}

// Defined here because unique_ptr needs the complete builder type, which the header only declares.
CMidiInputNotificationWnd::~CMidiInputNotificationWnd() = default;

int CMidiInputNotificationWnd::OnMidiInputData() {
    std::int32_t tick = 0;
    DWORD message = 0, extra = 0;
    while (m_take && m_take(tick, message, extra)) {
        // The entry is already off the queue, so skipping drops it for good.
        if (tick < kEarliestTick) continue;
        if (m_builder) m_builder->AddShortMessage(tick, message);
        const int status = int(message & 0xFF);
        const int velocity = int((message >> 16) & 0x7F);
        // A note-on with velocity 0 is a note-off in MIDI: the builder gets it, but nothing is
        // drawn. 0x00403C90 has velocity 64 and is drawn.
        if ((status & 0xF0) == 0x90 && velocity > 0 && m_drawNote) m_drawNote(tick, message);
    }
    return 0;
}

}  // namespace CX
