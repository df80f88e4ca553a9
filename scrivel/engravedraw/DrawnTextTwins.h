#pragma once
// The drawn twins of the engraved text kinds: registers with
// CDrawnTextMakers the makers that build the drawn symbols. Part of joining
// the drawing side at start (RegisterEngraveDrawLayer calls it).
namespace KE {

void RegisterDrawnTextTwins();

}  // namespace KE
