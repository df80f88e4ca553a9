#pragma once
// CTempoEditValue: the record behind the tempo dialog's field: a tempo in
// beats per minute of a beat unit (the beat of the measure's meter), and the
// range the field accepts.
#include "platform/core/Types.h"

namespace KE {

class CConductor;
class CLocation;

class CTempoEditValue {
public:
    // The beat of the location's measure and the tempo in force at its tick in that beat.
    void SetFromLocation(const CConductor& conductor, const CLocation& location);
    // The tempo in quarter notes per minute.
    LONG GetQuarterBpm() const { return (m_tempo * m_beatUnit + 240) / 480; }
    // Moves the value between the field and the record; when saving, unless
    // skip is set, a value outside the range is refused (false, nothing moved).
    bool Exchange(LONG& field, bool saving, bool skip);

    LONG m_controlId = 0;
    LONG m_beatUnit = 480;
    LONG m_tempo = 120;
    LONG m_minimum = 1;
    LONG m_maximum = 999;
};

}  // namespace KE
