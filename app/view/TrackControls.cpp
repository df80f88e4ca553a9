#include "app/view/TrackControls.h"

namespace CX {

CTrackControls::CTrackControls(CQVView* view, int creationWord) : m_view(view), m_creationWord(creationWord) {}

CTrackControls::~CTrackControls() = default;

}  // namespace CX
