#pragma once
// Many lines of one lyric text set in turn, each as CEngraveTextCell::SetLine
// sets it (lines are parted by '\r', '\n', "\r\n" or "\n\r"; a line past
// the end is reached with new '\n' breaks), but in time linear in the
// text and the lines set, for pastes that give one note thousands of verses.
#include <string>
#include <string_view>
#include <vector>

namespace KE {

class CTextLineEdits {
public:
    explicit CTextLineEdits(std::string_view text);

    void Set(int line, std::string_view text);
    std::string Text() const;

private:
    void split(std::string_view text);

    struct SLine {
        std::string text;
        std::string brk;  // the break after the line; empty after the last
    };
    std::vector<SLine> m_lines;
};

}  // namespace KE
