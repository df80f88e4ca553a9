/*
 * Fills in the callbacks through which the main frame and the score views reach the edit tools,
 * dialogs and MIDI output. InstallFrameHooks serves the frame, InstallViewHooks one view at a
 * time; both need the tool manager made first. The callbacks run long after these calls, so they
 * hold frame and view by guarded pointers and test them at each use, while the tool manager is a
 * plain pointer reached only through liveTools. Live MIDI notes pass from a listener to the active
 * view, whose step-time hooks take place, length and mode from the note tool. Installing again on
 * a view replaces its hooks and adds no second listener.
 */
#include "app/program/ViewHooks.h"

#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QPointer>

#include "app/dialogs/MeterDlg.h"
#include "app/shell/CantrixApp.h"
#include "app/shell/CantrixMainFrame.h"
#include "app/shell/CommandTable.h"
#include "app/shell/HostMidiProcedures.h"
#include "app/shell/LiveNoteReceiver.h"
#include "app/shell/MidiConfigService.h"
#include "app/shell/MidiNoteOnOffIndicatorWnd.h"
#include "app/tools/ChordNameTool.h"
#include "app/tools/NoteTool.h"
#include "app/tools/TextTool.h"
#include "app/tools/ToolMgr.h"
#include "app/view/CantrixView.h"
#include "app/view/Recording.h"
#include "scrivel/devices/MidiDevice.h"
#include "scrivel/devices/MidiDeviceConfig.h"
#include "scrivel/foundation/MeterDef.h"
#include "scrivel/sequencer/MidiPortManager.h"
#include "scrivel/sequencer/RecPlayEngine.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"

namespace CX {

namespace {

using FramePtr = QPointer<CCantrixMainFrame>;
using ViewPtr = QPointer<CCantrixView>;

// The tool manager lives while it names the frame's fallback tool: the
// program lets it go before the frame and the views.
CToolMgr* liveTools(const FramePtr& frame, CToolMgr* tools) {
    // The plain pointer cannot tell that its object is gone, hence the test on the frame. A frame
    // that is gone gives null as well.
    return frame && frame->LaterParts().fallbackTool ? tools : nullptr;
}

// Null also when the manager's note tool is of another class; each hook that uses this has its own
// answer for that case.
CNoteTool* noteTool(const FramePtr& frame, CToolMgr* tools) {
    CToolMgr* live = liveTools(frame, tools);
    return live ? dynamic_cast<CNoteTool*>(live->NoteTool()) : nullptr;
}

// Asks the frame for its current tool, so the manager's pointer is not needed.
CTextTool* editingTextTool(const FramePtr& frame) {
    auto* text = frame ? dynamic_cast<CTextTool*>(frame->GetCurrentTool()) : nullptr;
    return text && text->IsEditingText() ? text : nullptr;
}

// True also proves that both pointers are set, which insertionPoint relies on when it uses the
// view afterwards.
bool isActive(const FramePtr& frame, const ViewPtr& view) {
    return frame && view && frame->GetActiveScoreView() == view.data();
}

// Notes played on a MIDI keyboard reach the view's step-time entry while
// the frame is in step-time mode. It listens beside the view's own listener
// (which the chord-name tool borrows), so neither takes the other's notes.
class CStepTimeListener : public QObject, public CMidiNoteOnOffIndicatorWnd {
public:
    static constexpr const char* kName = "cxStepTimeListener";

    // The view is the parent, so the listener is deleted with it. Registering comes in the body,
    // when m_receiver is already built and GetListenerWindow can answer.
    CStepTimeListener(CCantrixApp& app, CCantrixMainFrame& frame, CToolMgr* tools, CCantrixView& view)
        : QObject(&view), m_frame(&frame), m_tools(tools), m_view(&view), m_receiver(this) {
        setObjectName(QLatin1String(kName));
        app.AddMidiNoteListener(this);
    }
    // Asks for the application afresh instead of keeping a reference, since there may be none left
    // when the view goes.
    ~CStepTimeListener() override {
        if (CQVApp* app = GetQVApp()) app->RemoveMidiNoteListener(this);
    }

    // The mode is tested at each note, so the listener can stay registered while step-time mode is
    // off. Each view has its own listener; the isActive test keeps one played key from being
    // entered in several views.
    void OnMidiNote(int direction, WPARAM, int status, int channel, int key, int velocity) override {
        if (direction != 0 || !m_frame || !m_view || !m_frame->IsStepTimeMode() || !isActive(m_frame, m_view)) return;
        // During a recording the note must not be entered as a step too.
        if (m_view->IsRecording()) return;
        // The chord-name tool takes live notes itself.
        if (CToolMgr* tools = liveTools(m_frame, m_tools))
            if (dynamic_cast<CChordNameTool*>(tools->GetCurrentTool())) return;
        // Status and channel are joined into one byte: 0x90 and channel 2 give 0x92. This expects
        // a status whose low four bits are clear.
        m_view->OnStepTimeNote(status | channel, key, velocity);
    }
    HWND GetListenerWindow() const override { return m_receiver.GetSafeHwnd(); }

private:
    FramePtr m_frame;
    CToolMgr* m_tools;
    ViewPtr m_view;
    CLiveNoteReceiver m_receiver;
};

// S + click: the staff's menu at the click, its commands handled by the view.
void showStaffMenu(const FramePtr& frame, const ViewPtr& view, QPoint at) {
    if (!view) return;
    KE::CSong* song = view->GetSong();
    // Any link of this chain may be missing. The staff is then null, and the menu still opens with
    // Mute and Solo unchecked.
    KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
    KE::CTrack* track = view->StaffMenuTrack();
    KE::CStaffDescription* staff = part && track ? part->FindStaffDescriptionOfTrack(track) : nullptr;
    // Deletes itself on closing, because popup() returns at once and nothing here keeps the
    // pointer.
    auto* menu = new QMenu(frame ? static_cast<QWidget*>(frame.data()) : view.data());
    menu->setObjectName(QStringLiteral("staffMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](int id, bool checkable, bool checked) {
        QAction* action = menu->addAction(CCommandTable::Text(id));
        action->setData(id);
        action->setCheckable(checkable);
        action->setChecked(checked);
        // Runs after this function has returned, so it copies the guarded view and the id, whereas
        // the enclosing lambda may capture by reference.
        QObject::connect(action, &QAction::triggered, menu, [view, id] {
            if (view) view->OnCommand(id);
        });
    };
    add(CommandId::StaffMenuSelect, false, false);
    // Mute is the reverse of GetPlays: a staff that plays shows no check mark.
    add(CommandId::StaffMenuMute, true, staff && !staff->GetPlays());
    add(CommandId::StaffMenuSolo, true, staff && staff->GetSolo());
    add(CommandId::StaffMenuInstrumentSound, false, false);
    // The click comes in the view's coordinates, and popup() wants those of the screen.
    menu->popup(view->mapToGlobal(at));
}

// "Insert Measures": where, how many and in which meter.
bool askInsertMeasures(const ViewPtr& view, int& position, int& count, KE::CMeterDef& meter, KE::CMeterDef& grouping) {
    // The four references carry the proposal in and the answer out. Without a song or conductor,
    // or when the dialog is cancelled, they keep their values.
    KE::CSong* song = view ? view->GetSong() : nullptr;
    if (!song || !song->GetConductor()) return false;
    CInsertMeasureDlg dialog(song, view.data());
    dialog.SetMeter(meter, grouping);
    // The position counts from 0, the number shown from the song's first measure number. With 4
    // measures numbered from 1, position 2 gives true and 3, while position 4, past the last
    // measure, gives false and 5.
    dialog.SetWhere(position < song->GetConductor()->GetMeasureCount(), position + song->GetFirstMeasureNumber());
    dialog.SetCount(count);
    if (dialog.exec() != QDialog::Accepted) return false;
    position = dialog.Position();
    count = dialog.Count();
    meter = dialog.Meter();
    grouping = dialog.Grouping();
    return true;
}

// The track's sound becomes what the player's keyboard sounds on.
void playAlongOn(CCantrixApp& app, KE::CTrack* track) {
    KE::CMidiDeviceConfig* config = CMidiConfigService::GetCurrentMidiDeviceConfig();
    KE::CMidiDevice* device = config && track ? config->FindDevice(track->GetOutputDeviceName()) : nullptr;
    // A staff that names no device plays on the configuration's default one.
    if (!device && config && track && track->GetOutputDeviceName().empty()) device = config->GetDefaultOutputDevice();
    // A device that is named but not found gets no substitute: the keyboard keeps the sound it
    // had.
    if (!device) return;
    app.SetPlayAlongSound(device, track->GetBank(), track->GetMidiChannel(), track->GetProgram(),
                          track->IsDrumTrack() != 0);
}

// A note played in step time sounds on the keyboard's own sound.
void echoToThru(CCantrixApp& app, int status, int data1, int data2) {
    KE::CMidiPortManager* ports = KE::CMidiPortManager::GetMidiPortManager();
    if (!ports) return;
    KE::CRecPlayEngine& engine = ports->GetEngine();
    KE::CMidiOutPort* port = engine.GetThruPort();
    if (!port) return;
    const int channel = engine.GetThruChannel();
    // The kind of message is kept and its channel replaced when the thru channel is 0 to 15: 0x92
    // with thru channel 5 goes out as 0x95, with -1 it stays 0x92.
    const BYTE sent = BYTE((status & 0xF0) | (channel >= 0 && channel < 16 ? channel : status & 0x0F));
    // One way or the other, never both, or the note would be sent twice.
    if (CHostMidiProcedures* midi = app.GetMidiProcedures())
        midi->SendOut(port, sent, BYTE(data1), BYTE(data2));
    else
        ports->Send(port, sent, BYTE(data1), BYTE(data2));
}

}  // namespace

void InstallFrameHooks(CCantrixApp&, CCantrixMainFrame& frame, CToolMgr* tools) {
    const FramePtr f(&frame);
    CCantrixMainFrame::CLaterParts& later = frame.LaterParts();
    // With no active score view, or one of another class, the cast gives null and nothing happens.
    later.toggleTwoHandRecording = [f] {
        if (auto* view = f ? dynamic_cast<CCantrixView*>(f->GetActiveScoreView()) : nullptr)
            CRecording::SelectRecordingHands(*view);
    };
    later.applyNoteDurations = [f, tools] {
        // A note tool is returned only while the frame is alive, so f needs no test of its own
        // here.
        if (CNoteTool* note = noteTool(f, tools); note && f->GetActiveScoreView())
            note->Edits().ApplyDurationAdjustments();
    };
    later.isEditingText = [f] { return editingTextTool(f) != nullptr; };
    later.endTextEdit = [f] {
        if (CTextTool* text = editingTextTool(f)) text->EndTextEntry();
    };
}

void InstallViewHooks(CCantrixApp& app, CCantrixMainFrame& frame, CToolMgr* tools, CCantrixView& view) {
    const FramePtr f(&frame);
    const ViewPtr v(&view);
    // Copied into the hooks as a plain pointer, so the application must outlive their last call.
    CCantrixApp* program = &app;
    CCantrixView::CProductHooks& hooks = view.ProductHooks();

    // ---- playback position ----
    hooks.setPlaybackLocation = [v](const KE::CLocation& at) {
        if (v) v->SetPlaybackLocation(at);
    };
    hooks.relocatePlayback = [v](const KE::CLocation& at) {
        // Playback is moved by tick, so the conductor of the song the view holds at that moment
        // converts the location.
        if (v && v->GetSong()) v->RelocatePlayback(v->GetSong()->GetConductor()->GetTickOfLocation(at));
    };
    // F7 or V + click: the clicked staff is the one playback keeps in sight.
    hooks.setFollowAnchor = [v](KE::CTrack* track, int, long y) {
        if (v) v->SetFollowAnchor(track, y);
    };
    hooks.setPlayAlongSound = [program](KE::CTrack* track) { playAlongOn(*program, track); };
    // The view that gains the focus (its song's tab chosen) plays along on its own play-along staff.
    view.Hooks().applyPlayAlongSound = [program, v] {
        KE::CSong* song = v ? v->GetSong() : nullptr;
        KE::CStaffArrangement* part = song ? song->GetCurrentStaffArrangement() : nullptr;
        KE::CStaffDescription* staff = part ? part->FindPlayAlongStaff() : nullptr;
        if (staff && staff->GetTrack()) playAlongOn(*program, staff->GetTrack());
    };

    // ---- measures and the staff menu ----
    hooks.insertMeasuresMeterDialog = [v](int& position, int& count, KE::CMeterDef& meter, KE::CMeterDef& grouping) {
        return askInsertMeasures(v, position, count, meter, grouping);
    };
    view.CommandDialogs().staffMenu = [f, v](QPoint at) { showStaffMenu(f, v, at); };

    // ---- step-time entry through the note tool ----
    hooks.insertionPoint = [f, tools, v](KE::CTrack*& track, KE::CLocation& location, int& voice) {
        CNoteTool* note = noteTool(f, tools);
        if (!note || !isActive(f, v)) return false;
        CNoteToolEntry& entry = note->Entry();
        if (entry.keyboardInsertion && entry.HasInsertionPoint()) {
            track = entry.insertion.track;
            location = entry.insertion.location;
        } else {
            // The mouse position is read now, as the caller passes none. The rect test keeps a
            // pointer outside the view from choosing a staff.
            const QPoint point = v->mapFromGlobal(QCursor::pos());
            CNoteToolEntry::SHit hit;
            if (!v->rect().contains(point) || !entry.HitTest(point, hit) || !hit.track) return false;
            track = hit.track;
            location = hit.location;
        }
        voice = CNoteToolEntry::CurrentVoice();
        return true;
    };
    hooks.stepLength = [f, tools] {
        CNoteTool* note = noteTool(f, tools);
        // The fallback gives the caller a nonzero length even when no note tool can be reached.
        return note ? int(note->Entry().StepLength()) : 480;
    };
    // True for every mode but kSequential, and also when there is no note tool.
    hooks.stepEntryMode = [f, tools] {
        CNoteTool* note = noteTool(f, tools);
        return !note || note->Entry().entryMode != CNoteToolEntry::kSequential;
    };
    hooks.thruOutput = [program](int status, int data1, int data2) { echoToThru(*program, status, data1, data2); };
    // A second listener would enter each played note twice. The class has no Q_OBJECT of its own,
    // so the object name is what tells it from the view's other children.
    if (!view.findChild<CStepTimeListener*>(QLatin1String(CStepTimeListener::kName), Qt::FindDirectChildrenOnly))
        new CStepTimeListener(app, frame, tools, view);

    // ---- the status bar's place under the mouse in add mode ----
    hooks.toolLocationAt = [f, tools, v](QPoint point, KE::CTrack*& track, KE::CLocation& location) {
        CToolMgr* live = liveTools(f, tools);
        if (!live || !f->IsAddMode() || !isActive(f, v)) return false;
        auto* note = dynamic_cast<CNoteTool*>(live->GetCurrentTool());
        CNoteToolEntry::SHit hit;
        if (!note || !note->Entry().HitTest(point, hit) || !hit.track) return false;
        track = hit.track;
        location = hit.location;
        return true;
    };
}

}  // namespace CX
