#pragma once
// "Set Tempo in Region": a constant tempo, a percentage or a linear
// accelerando/ritardando over a region, with an audition through the score
// view's playback. The one modeless region dialog: it holds the edit "Set
// Tempo" open on the score while it lives; OK keeps what was applied, Cancel
// and closing roll everything back, auditions included.
//
// "Tempo Graph Min and Max Values" sets the scale of the tempo graph.
#include <QPointer>

#include "app/dialogs/RangeDlgBase.h"

class QButtonGroup;
class QPushButton;
class QRadioButton;
class QTimer;

namespace KE {
class CScore;
class CUndoManager;
}  // namespace KE

namespace CX {

class CCantrixView;
class CCustomSliderCtrl;
class CMainToolBar;
class CMusicPicture;

class CTempoDlg : public CRangeDlg {
public:
    static constexpr int kTemplateId = 136;
    static constexpr int kMinTempo = 20;
    static constexpr int kMaxTempo = 500;
    static constexpr int kSliderMinTempo = 10;
    enum EMode { kConstant = 0, kPercent = 1, kLinear = 2 };

    // Opens "Set Tempo" on the view's score. The toolbar may be null.
    CTempoDlg(CMainToolBar* toolbar, CCantrixView* view, const KE::CLocation& from, const KE::CLocation& to,
              int percent, QWidget* parent = nullptr);
    ~CTempoDlg() override;

    // The program's way in: a dialog on the heap, one per view, placed at the
    // view's bottom-right corner and shown; it deletes itself on closing.
    static CTempoDlg* Open(CMainToolBar* toolbar, CCantrixView* view, const KE::CLocation& from,
                           const KE::CLocation& to, int percent);
    static CTempoDlg* OpenFor(const CCantrixView* view);

    // ---- values ----
    int Mode() const { return m_mode; }
    // Beats per minute of each field's beat.
    int ConstantTempo() const { return m_constant.tempo; }
    int BeginTempo() const { return m_begin.tempo; }
    int EndTempo() const { return m_end.tempo; }
    int Percent() const { return m_percent; }
    int StartTempo() const { return m_startTempo; }
    bool Applied() const { return m_applied; }
    bool Auditioning() const { return m_auditionView != nullptr; }

    // ---- fields ----
    QRadioButton* ModeRadio(int mode) const;
    QLineEdit* ConstantEdit() const { return m_constant.edit; }
    QLineEdit* PercentEdit() const { return m_percentEdit; }
    QLineEdit* BeginEdit() const { return m_begin.edit; }
    QLineEdit* EndEdit() const { return m_end.edit; }
    CCustomSliderCtrl* ConstantSlider() const { return m_constant.slider; }
    CCustomSliderCtrl* BeginSlider() const { return m_begin.slider; }
    CCustomSliderCtrl* EndSlider() const { return m_end.slider; }
    QPushButton* AuditionButton() const { return m_audition; }

    // Applies the fields inside the open edit, replacing an earlier trial.
    bool ApplyTempo();
    void OnAudition();
    // Playback the audition started has stopped.
    void OnPlaybackStopped();

    void accept() override;
    void reject() override;

    // ---- the rules, without widgets ----
    // The square-root scale of the sliders (316..2236).
    static int SliderPosition(int tempo);
    static int SliderTempo(int position);
    // A slider action (QAbstractSlider::SliderAction) on a tempo; the thumb
    // gives its position. Clamped to 10..500; other actions change nothing.
    static int ScrollTempo(int tempo, int action, int position);
    // Beats per minute of the beat at the location, and that beat's length.
    static int TempoAt(KE::CSong& song, const KE::CLocation& location, int& beatLength);
    // Beats per minute of a beat as quarter notes per minute.
    static int QuarterTempo(int tempo, int beatLength) { return (tempo * beatLength + 240) / 480; }
    // A ramp of quarter tempi over [from, to] on the conductor, in 30-tick
    // steps, events only where the value changes; the tempo in force after
    // the region comes back at its end.
    static void ApplyLinearTempo(KE::CSong& song, KE::CUndoManager* undo, long fromTick, long toTick, int beginQuarter,
                                 int endQuarter);
    // Microseconds per quarter for a tempo in beats of that length.
    static int MicrosPerQuarter(int tempo, int beatLength);

protected:
    bool ReadControls() override;
    void WriteControls() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct STempoField {
        QLineEdit* edit = nullptr;
        CMusicPicture* picture = nullptr;
        CCustomSliderCtrl* slider = nullptr;
        int beatLength = 480;
        int tempo = 120;
    };
    void buildFields();
    void makeField(STempoField& field, int mode);
    void onSliderAction(STempoField& field, int action, int mode);
    void onTyped(STempoField* field, int mode);
    bool readTempoField(STempoField& field);
    void setMode(int mode);
    bool beginEdit();
    void endEdit(bool keep);
    void stopAudition();
    void finish();
    void showToolbarTempo();

    CMainToolBar* m_toolbar;
    QPointer<CCantrixView> m_view;
    KE::CScore* m_score = nullptr;
    int m_mode = kConstant;
    STempoField m_constant;
    STempoField m_begin;
    STempoField m_end;
    int m_percent = 100;
    int m_startTempo = 120;
    bool m_skipRangeChecks = false;
    bool m_metronomeWasOn = true;
    bool m_applied = false;
    bool m_editOpen = false;
    bool m_closed = false;
    QPointer<CCantrixView> m_auditionView;
    QButtonGroup* m_modes = nullptr;
    QLineEdit* m_percentEdit = nullptr;
    QPushButton* m_audition = nullptr;
    QTimer* m_playbackWatch = nullptr;
};

class CTempoGraphMinMaxDlg : public CDialogWithHelp {
public:
    static constexpr int kTemplateId = 1793;
    static const char* const kGapMessage;

    // The song's tempo graph range; "Save for Current Song" sets it in one
    // undo step of the view (when given) or of the song.
    CTempoGraphMinMaxDlg(KE::CSong* song, CCantrixView* view = nullptr, QWidget* parent = nullptr);

    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    QLineEdit* MinimumEdit() const { return m_minEdit; }
    QLineEdit* MaximumEdit() const { return m_maxEdit; }
    QPushButton* SaveDefaultButton() const { return m_saveDefault; }

    // "Save As Default": the profile's and the new songs' range; stays open.
    bool SaveAsDefault();
    void accept() override;

private:
    bool readFields();

    KE::CSong* m_song;
    QPointer<CCantrixView> m_view;
    int m_minimum = 40;
    int m_maximum = 200;
    QLineEdit* m_minEdit = nullptr;
    QLineEdit* m_maxEdit = nullptr;
    QPushButton* m_saveDefault = nullptr;
};

}  // namespace CX
