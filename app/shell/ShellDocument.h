#pragma once

#include <QString>

#include "app/shell/CommandId.h"

namespace KE {
class CUndoManager;
}

namespace CX {

// What the frames need of a document until the song document exists: its
// title, its undo history and its close-time save question.
class CShellDocument {
public:
    static constexpr int kFirstUndoEntry = CommandId::EditUndo1;
    static constexpr int kFirstRedoEntry = CommandId::EditRedo1;
    static constexpr int kMenuEntries = 12;

    virtual ~CShellDocument() = default;

    virtual QString Title() const = 0;
    // Null when the song keeps no undo history.
    virtual KE::CUndoManager* UndoManager() { return nullptr; }
    // Asks to save a changed document; false keeps the window open.
    virtual bool SaveModified() { return true; }
    // Runs after the undo list entries moved the history.
    virtual void AfterUndoRedo(bool /*undone*/) {}
    // Whether the document was read from or last saved to that file (an
    // absolute path), so opening it again shows this document's window.
    virtual bool ShowsFile(const QString& /*path*/) const { return false; }

    // The Edit menu's list entries: entry kFirstUndoEntry + i undoes i + 1
    // transactions, kFirstRedoEntry + j redoes j + 1.
    virtual bool OnCommand(int id);
};

}  // namespace CX
