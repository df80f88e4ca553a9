#pragma once
// Joins the engraved layer to the song model and the events: the stored
// classes become known to the class registry, the events learn the classes
// of their written pieces, and the measures learn how to make a lyric. Call
// once at start, before a song is read. Programs that draw the score call
// RegisterEngraveDrawLayer instead, which joins the drawing side too.
namespace KE {

void RegisterEngraveLayer();

}  // namespace KE
