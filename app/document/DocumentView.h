#pragma once

#include <QString>

namespace KE {
class CSong;
}  // namespace KE

namespace CX {

class CUpdateHintDoEngraving;

// What a song document tells the views that show it.
class CDocumentView {
public:
    // Hints: 0 repaint; 1 re-engrave (up to the hint's measure when one is
    // given); 2 and 3 re-engrave everything; 4 re-paginate; 5 wait for the
    // layout worker and repaint; 8 after undo; 9 after redo.
    enum EHint {
        kRepaint = 0,
        kEngrave = 1,
        kEngraveAll = 2,
        kEngraveAll2 = 3,
        kPaginate = 4,
        kWaitLayout = 5,
        kAfterUndo = 8,
        kAfterRedo = 9
    };

    virtual ~CDocumentView() = default;
    // Hint 1 may carry the measure up to which to re-engrave.
    virtual void OnUpdate(int hint, const CUpdateHintDoEngraving* engraving) = 0;
    // The song was edited (after the update above).
    virtual void OnSongEdited() {}
    // The document holds another song (a template took the old one's place).
    virtual void OnSongReplaced(KE::CSong* /*song*/) {}
    // The document's title changed (a save under a new name).
    virtual void OnTitleChanged(const QString& /*title*/) {}
    // Stops the view's layout worker before the song is touched.
    virtual void StopLayout() {}
};

}  // namespace CX
