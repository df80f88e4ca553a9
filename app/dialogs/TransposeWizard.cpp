/*
 * Runs a two-step wizard that transposes either the heard pitches over a range of measures or the
 * instrument keys of the staves. The first page's choice decides which second page follows, and
 * that page makes the change when it is validated, inside one edit of the view. On the pitches
 * page the half-steps, direction, key lists, spin box and preview describe the same interval, so a
 * change to one recomputes the others. Handlers listen to signals of user action where possible
 * and block the spin box where not, which keeps these updates from feeding back.
 */
#include "app/dialogs/TransposeWizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "app/dialogs/InstrumentKeyGrid.h"
#include "app/dialogs/KeyNameLists.h"
#include "app/dialogs/KeySignatureDlg.h"
#include "app/dialogs/MusicPicture.h"
#include "app/dialogs/RangeDlgBase.h"
#include "app/shell/HelpService.h"
#include "app/view/CantrixView.h"
#include "app/view/RangeSelection.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/foundation/Clef.h"
#include "scrivel/layout/Repagination.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackMeasure.h"

namespace CX {

namespace TransposeKeys {

// Limits the number of accidentals to 0 through 7 on a copy before asking for the tonic, so the
// caller's key is unchanged.
int PitchClass(const KE::CKeySigDef& key) {
    KE::CKeySigDef clamped = key;
    clamped.m_count = std::clamp(int(key.m_count), 0, 7);
    return int(clamped.GetTonicPitchClass());
}

// Finds the shorter way between the two tonics; adding 12 keeps the remainder from going negative.
// From C to F the distance is 5, so 5 up. From C to G it is 7, more than half an octave, so 5
// down. A distance of exactly 6 goes up.
void Interval(const KE::CKeySigDef& from, const KE::CKeySigDef& to, int& halfSteps, bool& down) {
    const int a = (PitchClass(to) - PitchClass(from) + 12) % 12;
    down = a > 6;
    halfSteps = down ? 12 - a : a;
}

// Gives the count that reaches the same key in the other direction, keeping whole octaves: 5
// becomes 7, and 14 becomes 14 - 4 + 12 = 22. Whole octaves lead to the same key either way and
// are returned unchanged.
int Flip(int halfSteps) {
    if (halfSteps % 12 == 0) return halfSteps;
    return halfSteps - 2 * (halfSteps % 12) + 12;
}

}  // namespace TransposeKeys

namespace {

QLabel* wrapped(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A page without a help topic is silently ignored.
void showPageHelp(int id) {
    const int topic = CHelpService::FindHelpIdForCommand(id);
    if (topic > 0) CHelpService::ShowHelp(topic);
}

}  // namespace

// ---- type page ----

CTransposeTypePage::CTransposeTypePage(CTransposeWizard& wizard) : QWizardPage(&wizard) {
    setTitle(QStringLiteral("Select Type of Transposition (step 1 of 2)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Which type of transposition to you want?"), this));
    m_group = new QButtonGroup(this);
    m_actual = new QRadioButton(QStringLiteral("Transpose &Actual Pitches."), this);
    m_instrument = new QRadioButton(QStringLiteral("Transpose &Instrument Key."), this);
    // These ids are what Type returns and what nextId adds to a page id, so their order is tied to
    // the page numbering.
    m_group->addButton(m_actual, 0);
    m_group->addButton(m_instrument, 1);
    layout->addWidget(m_actual);
    layout->addWidget(wrapped(QStringLiteral("The heard pitches of the notes, and their written pitches, are "
                                             "transposed for all staves, over a range of measures or the entire "
                                             "score."),
                              this));
    layout->addSpacing(8);
    layout->addWidget(m_instrument);
    layout->addWidget(wrapped(QStringLiteral("Transpose the displayed pitches of notes according to the transposing "
                                             "key of an instrument (such as for B-Flat clarinet or octave-transposed "
                                             "guitar), without changing the heard pitches of the notes."),
                              this));
    layout->addStretch(1);
    m_actual->setChecked(true);
}

int CTransposeTypePage::Type() const { return m_group->checkedId() == 1 ? 1 : 0; }

void CTransposeTypePage::SetType(int type) { (type == 1 ? m_instrument : m_actual)->setChecked(true); }

// Relies on the instrument-key page having the id right after the actual-pitches page: type 0
// leads to the latter, type 1 to the former.
int CTransposeTypePage::nextId() const { return CTransposeActualPitchesPage::kId + Type(); }

// ---- actual-pitches page ----

CTransposeActualPitchesPage::CTransposeActualPitchesPage(CTransposeWizard& wizard)
    : QWizardPage(&wizard), m_wizard(wizard) {
    setTitle(QStringLiteral("Transpose Actual Pitches (step 2 of 2)"));
    auto* layout = new QVBoxLayout(this);

    auto* range = new QGroupBox(QStringLiteral("Range of measures to transpose"), this);
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->addWidget(new QLabel(QStringLiteral("From measure:"), range));
    m_fromEdit = new QLineEdit(range);
    rangeLayout->addWidget(m_fromEdit);
    rangeLayout->addWidget(new QLabel(QStringLiteral("To measure:"), range));
    m_toEdit = new QLineEdit(range);
    rangeLayout->addWidget(m_toEdit);
    layout->addWidget(range);

    auto* transposition = new QGroupBox(QStringLiteral("Transposition"), this);
    auto* tLayout = new QHBoxLayout(transposition);
    auto* pitchesLabel = new QLabel(QStringLiteral("Transpose &pitches:"), transposition);
    tLayout->addWidget(pitchesLabel);
    m_halfStepsEdit = new QLineEdit(transposition);
    m_halfStepsEdit->setMaximumWidth(60);
    pitchesLabel->setBuddy(m_halfStepsEdit);
    tLayout->addWidget(m_halfStepsEdit);
    tLayout->addWidget(new QLabel(QStringLiteral("half-steps"), transposition));
    m_up = new QRadioButton(QStringLiteral("&Up"), transposition);
    m_downButton = new QRadioButton(QStringLiteral("&Down"), transposition);
    auto* direction = new QButtonGroup(this);
    direction->addButton(m_up);
    direction->addButton(m_downButton);
    tLayout->addWidget(m_up);
    tLayout->addWidget(m_downButton);
    tLayout->addStretch(1);
    layout->addWidget(transposition);

    auto* keys = new QGroupBox(QStringLiteral("Key signature and key, in concert pitch"), this);
    auto* kLayout = new QHBoxLayout(keys);
    m_preview = new CMusicPicture(keys, QSize(150, 72));
    // Reads m_chosen at paint time, so after a key change an update of the picture is enough.
    m_preview->SetPainter([this](QPainter& painter, const QRect& rect) {
        KE::CScrivelDC::DrawKeyPreview(&painter, int(m_chosen.m_count), int(m_chosen.m_kind), KE::kClefTreble, 90,
                                       rect);
    });
    kLayout->addWidget(m_preview);
    m_spin = new CRuleSpinBox(
        KeySpin::Step, [](int) { return QString(); }, keys);
    m_spin->setRange(-8, 8);
    m_spin->setFixedWidth(m_spin->sizeHint().height() + 16);
    kLayout->addWidget(m_spin);
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Major Key:"), keys), 0, 0);
    m_major = new CKeyNameComboBox(keys);
    m_major->Init(true, &m_wizard.Song());
    lists->addWidget(m_major, 0, 1);
    lists->addWidget(new QLabel(QStringLiteral("Minor Key:"), keys), 1, 0);
    m_minor = new CKeyNameComboBox(keys);
    m_minor->Init(false, &m_wizard.Song());
    lists->addWidget(m_minor, 1, 1);
    kLayout->addLayout(lists, 1);
    layout->addWidget(keys);
    layout->addStretch(1);

    // This signal also fires when code sets the value. Places that only want to move the spin box
    // must therefore block its signals, or chooseKey would recompute the interval.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int position) {
        int count = 0, kind = 0;
        KeySpin::KeyOf(position, count, kind);
        chooseKey(KE::CKeySigDef(count, kind), nullptr);
    });
    // The activated signal comes from user choices alone, so SelectKey can move either list
    // without starting another round. The same holds for textEdited and clicked below, which lets
    // refresh write the fields freely.
    for (CKeyNameComboBox* list : {m_major, m_minor})
        connect(list, &QComboBox::activated, this, [this, list](int) { chooseKey(list->GetKey(), list); });
    connect(m_halfStepsEdit, &QLineEdit::textEdited, this, [this] { halfStepsEdited(); });
    connect(m_up, &QRadioButton::clicked, this, [this] { directionClicked(false); });
    connect(m_downButton, &QRadioButton::clicked, this, [this] { directionClicked(true); });
}

// Takes the starting key from the first staff that is visible and carries pitched notes, and the
// measures from the selected region or else the whole song. Entering the page again starts over
// from these values and drops earlier input.
void CTransposeActualPitchesPage::initializePage() {
    KE::CSong& song = m_wizard.Song();
    // This key without accidentals remains if no staff qualifies or the staff has no first
    // measure.
    m_current = KE::CKeySigDef(0, KE::kKeyFlats);
    if (KE::CStaffArrangement* part = song.GetCurrentStaffArrangement()) {
        KE::POSITION pos = nullptr;
        for (KE::CStaffDescription* s = part->GetFirstStaffDescription(pos, false); s;
             s = part->GetNextStaffDescription(pos, false)) {
            KE::CTrack* track = s->GetTrack();
            if (s->IsHidden() || !track || track->IsConductor() || track->IsDrumTrack()) continue;
            // Asks for the measure without creating it, since opening the page must not alter the
            // song. The key follows what the score displays: written when transposed pitches are
            // shown, sounding otherwise.
            if (KE::CTrackMeasure* m = track->GetMeasure(0, nullptr, KE::CreateMissing::No))
                m_current = part->GetShowTransposedPitches() ? m->GetWrittenKey() : m->GetSoundingKey();
            // Only the first suitable staff counts, even when its measure was missing.
            break;
        }
    }
    m_chosen = m_current;
    m_major->SelectKey(int(m_chosen.m_count), int(m_chosen.m_kind));
    m_minor->SelectKey(int(m_chosen.m_count), int(m_chosen.m_kind));
    {
        // Without the block, setting the spin box would run chooseKey while the measure and
        // half-step fields are not yet filled for this visit.
        const QSignalBlocker block(m_spin);
        m_spin->setValue(KeySpin::PositionOf(int(m_chosen.m_count), int(m_chosen.m_kind)));
    }
    CRangeDlg::GetMeasureNumbers(song, m_firstNumber, m_lastNumber);
    m_from = m_firstNumber;
    m_to = m_lastNumber;
    const CRangeSelection& region = m_wizard.View().Region();
    KE::CLocation start, end;
    if (region.State == KE::CRangeSelectionEngine::kComplete && region.GetLocationRange(start, end)) {
        // The fields hold the song's measure numbers, while locations count from 0.
        m_from = m_firstNumber + int(start.m_measure);
        // An end at the very start of a measure does not include it. If numbering begins at 1, a
        // region from measure 2 to the start of measure 5 shows as 3 to 5, and an end inside
        // measure 5 shows 6.
        m_to = m_firstNumber + int(end.m_measure) - (end.m_slice.IsZero() ? 1 : 0);
    }
    m_halfSteps = 0;
    m_down = true;
    refresh();
    m_halfStepsEdit->setFocus();
}

// Writes the members into the controls. Anything typed but not yet taken over is lost, so callers
// first read what should survive.
void CTransposeActualPitchesPage::refresh() {
    m_halfStepsEdit->setText(QString::number(m_halfSteps));
    (m_down ? m_downButton : m_up)->setChecked(true);
    m_fromEdit->setText(QString::number(m_from));
    m_toEdit->setText(QString::number(m_to));
    m_preview->update();
}

// Takes over the fields only after all of them could be read, so a bad entry leaves the members as
// they were. An empty half-step field counts as 0, but both measure fields need a number.
bool CTransposeActualPitchesPage::ReadControls() {
    int halfSteps = 0, from = 0, to = 0;
    if (!m_halfStepsEdit->text().trimmed().isEmpty() && !ReadIntegerField(m_halfStepsEdit, halfSteps, this))
        return false;
    if (!ReadIntegerField(m_fromEdit, from, this) || !ReadIntegerField(m_toEdit, to, this)) return false;
    m_halfSteps = halfSteps;
    m_down = m_downButton->isChecked();
    m_from = from;
    m_to = to;
    return true;
}

// Makes the key the new target and derives half-steps and direction from it. A null chosenIn means
// the choice came from the spin box, and then both lists follow; otherwise only the other list is
// moved.
void CTransposeActualPitchesPage::chooseKey(const KE::CKeySigDef& key, CKeyNameComboBox* chosenIn) {
    // A list's choice keeps the spin where it is.
    if (!chosenIn && !m_halfStepsEdit->text().trimmed().isEmpty()) {
        bool ok = false;
        m_halfStepsEdit->text().trimmed().toInt(&ok);
        // Half-step text that is not a number stops a spin step, so the text stays for the user to
        // correct.
        if (!ok) return;
    }
    m_chosen = key;
    for (CKeyNameComboBox* list : {m_major, m_minor})
        if (list != chosenIn) list->SelectKey(int(key.m_count), int(key.m_kind));
    TransposeKeys::Interval(m_current, m_chosen, m_halfSteps, m_down);
    // Measure numbers typed meanwhile are picked up here because refresh rewrites both fields.
    // Text that is not a number falls back to the last known value.
    int from = m_from, to = m_to;
    bool ok = false;
    if (const int v = m_fromEdit->text().toInt(&ok); ok) from = v;
    if (const int v = m_toEdit->text().toInt(&ok); ok) to = v;
    m_from = from;
    m_to = to;
    refresh();
}

// Follows the typing: the half-steps and direction give the target key, which the lists, spin box
// and preview then show. The text itself is left alone, so the cursor is not disturbed.
void CTransposeActualPitchesPage::halfStepsEdited() {
    const QString text = m_halfStepsEdit->text().trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    // An empty field or a lone minus sign is an ordinary stage of typing and brings no message;
    // the last valid state stays.
    if (text.isEmpty() || !ok) return;
    m_halfSteps = n;
    m_down = m_downButton->isChecked();
    // The remainder keeps the sign of its dividend, as the key's own step does.
    KE::CKeySigDef key = m_current;
    // The minus applies to n before the remainder is taken, so 14 down gives -2 and 14 up gives 2.
    // Octaves do not affect the key, but m_halfSteps keeps the full 14.
    key.Transpose(m_down ? -n % 12 : n % 12);
    m_chosen = key;
    m_major->SelectKey(int(key.m_count), int(key.m_kind));
    m_minor->SelectKey(int(key.m_count), int(key.m_kind));
    // Letting the signal through would call chooseKey, which reduces the interval to the shortest
    // one and would turn a typed 14 into 2.
    const QSignalBlocker block(m_spin);
    m_spin->setValue(KeySpin::PositionOf(int(key.m_count), int(key.m_kind)));
    m_preview->update();
}

// Keeps the target key and changes the way to it: 5 up becomes 7 down. Key lists and preview
// therefore need no update.
void CTransposeActualPitchesPage::directionClicked(bool down) {
    // A click on the direction already chosen changes nothing: the half-steps
    // typed stay as they are.
    if (down == m_down) return;
    // The click already moved the radio; read the half-steps as they stand.
    int n = 0;
    if (!m_halfStepsEdit->text().trimmed().isEmpty() && !ReadIntegerField(m_halfStepsEdit, n, this)) return;
    m_down = down;
    // Zero and whole octaves have no complement, so only the direction changes.
    if (n % 12 == 0) return;
    m_halfSteps = TransposeKeys::Flip(n);
    m_halfStepsEdit->setText(QString::number(m_halfSteps));
}

// Carries out the transposition when the page is finished. Returning false, which happens only for
// unreadable fields, keeps the wizard on the page; a refused edit still lets it finish.
bool CTransposeActualPitchesPage::validatePage() {
    if (!ReadControls()) return false;
    KE::CSong& song = m_wizard.Song();
    CCantrixView& view = m_wizard.View();
    // Turns measure numbers into indexes from 0 and holds the start at the first and the end at
    // the last measure. With numbering from 1, measures 3 to 5 become 2 to 4.
    const int first = m_from < m_firstNumber ? 0 : m_from - m_firstNumber;
    const int last = std::min(m_to, m_lastNumber) - m_firstNumber;
    const KE::CKeySigDef chosen = m_major->GetKey();
    KE::CUndoManager* undo = song.GetActiveUndoManager();
    if (m_halfSteps == 0) {
        // With no half-steps the only possible change is another spelling of the current key, and
        // an edit is begun only if the two keys are such a pair.
        if (m_current.IsEquivalentPair(chosen) && view.BeginEdit(QString::fromLatin1(kRespellEdit))) {
            song.ReplaceKeySignatureInAllTracks(undo, m_current, chosen, first, last);
            view.EndEditAt(KE::kAllMeasures);
        }
        return true;
    }
    // The song takes a signed distance, negative for down, whereas the page holds count and
    // direction apart.
    const int d = m_down ? -m_halfSteps : m_halfSteps;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    view.ShowStatusText(QStringLiteral("Transposing as-heard pitches . . ."));
    if (!view.BeginEdit(QString::fromLatin1(kTransposeEdit))) {
        // Each override cursor must be matched by one restore, so this early exit undoes the
        // cursor and the status text itself.
        QApplication::restoreOverrideCursor();
        view.ShowStatusText(QString());
        return true;
    }
    song.TransposeMeasures(undo, d, first, last);
    // The transposition spells a key its own way; keep the user's spelling.
    KE::CKeySigDef partner;
    // Belongs to the same edit as the transposition, so it must stay ahead of EndEditAt. Keys
    // without an enharmonic partner need no replacement.
    if (chosen.GetEnharmonicEquivalent(partner))
        song.ReplaceKeySignatureInAllTracks(undo, partner, chosen, first, last);
    view.EndEditAt(KE::kAllMeasures);
    view.ShowStatusText(QString());
    QApplication::restoreOverrideCursor();
    return true;
}

// ---- instrument-key page ----

CTransposeInstrumentKeyPage::CTransposeInstrumentKeyPage(CTransposeWizard& wizard)
    : QWizardPage(&wizard), m_wizard(wizard) {
    setTitle(QStringLiteral("Transpose Instrument Key (step 2 of 2)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Enter instrument key transposition for any or all of the staves."), this));
    m_grid = new CInstrumentKeyGrid(wizard.Song(), this);
    layout->addWidget(m_grid, 1);
    auto* row = new QHBoxLayout;
    m_lookUpAll = new QPushButton(QStringLiteral("Look Up All Instrument Transpositions"), this);
    // Keeps the Return key from triggering the lookup while the user works in the grid.
    m_lookUpAll->setAutoDefault(false);
    row->addWidget(m_lookUpAll);
    row->addWidget(wrapped(QStringLiteral("Click this button to guess transpositions of all of the instruments based "
                                          "on staff names."),
                           this),
                   1);
    layout->addLayout(row);
    connect(m_lookUpAll, &QPushButton::clicked, this, [this] { m_grid->Model()->LookUpAll(); });
}

void CTransposeInstrumentKeyPage::initializePage() { m_grid->setFocus(); }

// Applies the grid's transpositions and the concert-pitch change between one BeginEdit and
// EndEditAt, with the same undo manager. If the edit cannot begin, nothing is applied and the page
// still finishes.
bool CTransposeInstrumentKeyPage::validatePage() {
    CCantrixView& view = m_wizard.View();
    KE::CSong& song = m_wizard.Song();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (view.BeginEdit(QString::fromLatin1(kEdit))) {
        KE::CUndoManager* undo = song.GetActiveUndoManager();
        m_grid->Model()->ApplyTranspositions(undo);
        song.SetConcertPitchForAllParts(undo, true);
        view.EndEditAt(KE::kAllMeasures);
    }
    QApplication::restoreOverrideCursor();
    return true;
}

// ---- wizard ----

CTransposeWizard::CTransposeWizard(CCantrixView& view, bool actualPitches, QWidget* parent)
    : QWizard(parent), m_view(view) {
    setWindowTitle(QStringLiteral("Transpose"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveHelpButton, true);
    // The pages keep a reference to the wizard and already ask it for the song while being built,
    // so m_view has to be set before this, as the initializer list does.
    m_type = new CTransposeTypePage(*this);
    m_actual = new CTransposeActualPitchesPage(*this);
    m_instrument = new CTransposeInstrumentKeyPage(*this);
    setPage(CTransposeTypePage::kId, m_type);
    setPage(CTransposeActualPitchesPage::kId, m_actual);
    setPage(CTransposeInstrumentKeyPage::kId, m_instrument);
    setStartId(CTransposeTypePage::kId);
    // Only preselects the type; the wizard still opens on the first page, where the user can
    // change it.
    m_type->SetType(actualPitches ? 0 : 1);
    // The framework's Back does not check the page; ours does.
    QAbstractButton* back = button(QWizard::BackButton);
    // Removes the wizard's own handler; with both connected, one click would go back even when
    // Back refuses.
    disconnect(back, &QAbstractButton::clicked, this, nullptr);
    connect(back, &QAbstractButton::clicked, this, [this] { Back(); });
    connect(this, &QWizard::helpRequested, this, [this] { showPageHelp(currentId()); });
    resize(640, 460);
}

// Dereferences without a test, so the wizard may only be created for a view that has a song.
KE::CSong& CTransposeWizard::Song() const { return *m_view.GetSong(); }

// Leaving the actual-pitches page requires readable fields, as finishing does; the other pages go
// back unchecked.
void CTransposeWizard::Back() {
    if (currentId() == CTransposeActualPitchesPage::kId && !m_actual->ReadControls()) return;
    back();
}

// F1 opens the same topic as the Help button and is not passed on; other keys keep the wizard's
// usual handling.
void CTransposeWizard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        showPageHelp(currentId());
        return;
    }
    QWizard::keyPressEvent(event);
}

}  // namespace CX
