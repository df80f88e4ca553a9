#include "app/shell/QuickCommands.h"

namespace CX {

const CQuickCommands::Row* CQuickCommands::Table() {
    // Order matters: the first exact match wins, so "qps" is complete before
    // "qpss" can be typed.
    static const Row kTable[] = {
        {"qdf", 33897},   {"qps", 57606},   {"qpxm", 44023},  {"qprl", 44024},  {"qsreg", 42402}, {"qcnr", 42401},
        {"qcrn", 42400},  {"qcrs", 42404},  {"qcrr", 43902},  {"qcrl", 42805},  {"qrr", 43161},   {"qro", 43162},
        {"qfn", 42814},   {"qrfp", 42988},  {"qrfs", 42989},  {"q1h", 44013},   {"q2h", 44013},   {"qmet", 44003},
        {"qpra", 35357},  {"qstr", 42841},  {"qpgs", 57605},  {"qfs", 35365},   {"qin", 42022},   {"qsin", 42021},
        {"qsis", 42745},  {"qsl", 32816},   {"qscn", 35047},  {"qsor", 42874},  {"qsbr", 43049},  {"qmn", 43195},
        {"qsob", 42793},  {"qcmr", 35319},  {"qhrs", 35000},  {"qim", 35254},   {"qam", 35254},   {"qrm", 35253},
        {"qdm", 35253},   {"qri", 42844},   {"qkte", 42992},  {"qktm", 42992},  {"qsolo", 44064}, {"qclp", 43022},
        {"qsus", 32785},  {"qas", 33048},   {"qak", 44033},   {"qsels", 43030}, {"qsas", 33896},  {"qsplh", 32787},
        {"qspld", 42756}, {"qsplv", 43033}, {"qsplm", 43026}, {"qms", 41001},   {"qpcss", 43728}, {"qpss", 43729},
        {"qds", 42013},   {"qrt", 32796},   {"qtp", 42034},   {"qti", 42035},   {"qscp", 42836},  {"qsip", 42837},
        {"qtc", 35045},   {"qrc", 35046},   {"qdpn", 43028},  {"qpv", 32773},   {"qwv", 32774},   {"qgp", 35246},
        {"qgm", 35255},   {"qgr", 38004},   {"qvm", 35364},   {"qz%", 32780},   {"qzp", 32780},   {"qstb", 32775},
        {"qsmp", 43912},  {"qsdp", 43913},  {"qsst", 43967},  {"qssc", 32777},  {"qspp", 43051},  {"qssb", 42277},
        {"qpnr", 35360},  {"qppr", 35359},  {"qsgt", 44187},  {"qsgv", 44188},  {"qsgpa", 44189}, {"qsgpb", 44190},
        {"qsgs", 44193},  {"qsgc", 44194},  {"qqds", 33885},  {"qdc", 33004},   {"qto", 42968},   {"qpc", 42700},
        {"qsh", 44052},   {"qste", 33887},  {"qsj", 48917},   {"qspr", 32953},  {"qsv", 41010},   {"qsgr", 42710},
        {"q!usd", 48952}, {"", 0},
    };
    return kTable;
}

bool CQuickCommands::Match(QChar c, const Row* table) {
    m_buffer += c;
    if (table[0].command == 0) return false;
    bool continues = false;
    for (const Row* row = table; row->command != 0; ++row) {
        const QString code = QString::fromLatin1(row->code);
        if (code == m_buffer) {
            m_buffer.clear();
            Show();
            if (m_post) m_post(row->command);
            return true;
        }
        if (!continues && code.size() > m_buffer.size() && code.startsWith(m_buffer)) continues = true;
    }
    if (continues) Show();
    return continues;
}

void CQuickCommands::Start() { SetText(QStringLiteral("q")); }

void CQuickCommands::Clear() { SetText({}); }

QString CQuickCommands::Append(QChar c) {
    if (c.unicode() == 8) {
        if (!m_buffer.isEmpty()) m_buffer.chop(1);
    } else {
        m_buffer += c;
    }
    Show();
    return m_buffer;
}

void CQuickCommands::SetText(const QString& text) {
    m_buffer = text;
    Show();
}

void CQuickCommands::Show() {
    if (m_show) m_show(m_buffer);
}

}  // namespace CX
