#pragma once
// The tools' previews paint on the view's overlay in page units, mapped onto
// the view's pixels the way the page itself is drawn.
#include "scrivel/draw/ScrivelDC.h"

class QPainter;

namespace CX {

class CCantrixView;

// Maps the painter's coordinates from logical page units to the view's
// pixels and sets the options' zoom to the view's.
void MapPainterToPageUnits(CCantrixView& view, QPainter& painter, KE::CScrivelDC::COptions& options);

}  // namespace CX
