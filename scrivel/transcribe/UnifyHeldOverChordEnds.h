#pragma once
// Notes held over into a measure (a slice where nothing new is struck) end
// together: at one strong position, or in two groups when their ends lie more
// than a quarter apart. Nothing changes when a note is struck before the last
// of them ends, or when one of them sounds past the measure.
namespace KE {

class CIncompleteNoteList;
class CWrittenMeasure;
class CWrittenTrack;

void UnifyHeldOverChordEnds(CWrittenTrack& written, CWrittenMeasure& measure, CIncompleteNoteList* list);

}  // namespace KE
