#pragma once
// The product's song document: new songs.
#include "app/document/QVDoc.h"

namespace CX {

class CCantrixDoc : public CQVDoc {
public:
    // A new document: an empty default song.
    bool OnNewDocument();
    // The default song: one track of 16 measures of 4/4 beside the conductor.
    bool InitNewSong();
};

}  // namespace CX
