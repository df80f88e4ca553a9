#include "app/tools/ToolTypedCommands.h"

#include <iterator>

namespace CX {

const std::vector<STypedCommand>& CToolTypedCommands::NoteTool() {
    static const std::vector<STypedCommand> table = {
        {"11", 11920},   {"22", 10960},   {"4", 10480},   {"8", 10240},    {"16", 10120},  {"32", 10060},
        {"64", 10030},   {"0.", 34730},   {".", 34728},   {"1.", 34728},   {"2.", 34731},  {"0d", 34730},
        {"1d", 34728},   {"2d", 34731},   {"00", 34735},  {"33", 34733},   {"3s", 34736},  {"55", 34734},
        {"dt", 34714},   {"jt", 34715},   {"sv", 34704},  {"uv", 34705},   {"lv", 34706},  {"ul", 32850},
        {"uu", 32851},   {"us", 32852},   {"du", 32853},  {"dl", 32854},   {"ds", 32855},  {"hn", 43053},
        {"hd", 43054},   {"hh", 43054},   {"hx", 43055},  {"h+", 43056},   {"hs", 43057},  {"ht", 43058},
        {"ra", 43160},   {"na", 43157},   {"b", 43156},   {"f", 43156},    {"#", 43158},   {"ss", 43158},
        {"db", 43155},   {"df", 43155},   {"d#", 43159},  {"ds", 43159},   {"x", 43159},   {"ca", 42789},
        {"(", 42789},    {"rc", 42790},   {"sp", 43000},  {"sl", 41010},   {"la", 41020},  {"ls", 41026},
        {"9", 42812},    {"ti", 34747},   {"=", 34747},   {"ct", 42826},   {"pn", 42292},  {"np", 42292},
        {"en", 42294},   {"ep", 42295},   {"da", 42296},  {"el", 42293},   {"lp", 43070},  {"up", 43951},
        {"cnr", 42401},  {"crn", 42400},  {"sda", 42408}, {"ada", 42406},  {"eda", 42407}, {"cro", 43163},
        {"rr", 43161},   {"r16r", 43164}, {"r8r", 43165}, {"r4r", 43166},  {"r2r", 42815}, {"ro", 43162},
        {"rsn", 43185},  {"sn", 42855},   {"cut", 42856}, {"ru", 42253},   {"tr", 42902},  {"t~", 42903},
        {"mu", 42904},   {"md", 42905},   {"tu", 42911},  {"ta", 42912},   {"au", 42913},  {"ad", 42914},
        {"1t", 42909},   {"2t", 42908},   {"tgn", 42876}, {"ac", 42889},   {"gr", 42920},  {"gsr", 42921},
        {"gasr", 42922}, {"gl", 42917},   {"gsl", 42918}, {"gasl", 42919}, {"g/", 43002},  {"gn/", 43003},
        {"gsa", 43008},  {"gsu", 43006},  {"gsd", 43007}, {"cc", 43899},   {"d=#", 48960}, {"d+#", 48961},
        {"d-#", 48962},  {"d%#", 48963},  {"a+#", 48964}, {"a-#", 48965},  {"s+#", 48966}, {"s-#", 48967},
        {"v=#", 48968},  {"v+#", 48969},  {"v-#", 48970}, {"v%#", 48971},
    };
    return table;
}

namespace {

const CToolTypedCommands::SNumericEntry kEntries[] = {
    {44055, "Shift As-Performed Notes Right", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to shift the notes by typing, for example, s+60", 30,
     1, 960},
    {44056, "Shift As-Performed Notes Left", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to shift the notes by typing, for example, s-60", 30,
     1, 960},
    {44057, "Move As-Performed Notes Right", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to move the as-performed attacks of notes by "
     "typing, for example, a+30",
     30, 1, 480},
    {44058, "Move As-Performed Notes Left", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to move the as-performed attacks of notes by "
     "typing, for example, a-30",
     30, 1, 480},
    {44059, "Increase As-Performed Duration", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to lengthen the as-performed duration of notes by "
     "typing, for example, d+30",
     30, 1, 480},
    {44060, "Decrease As-Performed Duration", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to shorten the as-performed duration of notes by "
     "typing, for example, d-30",
     30, 1, 480},
    {44062, "Set As-Performed Duration", "Enter ticks:",
     "There are 480 ticks per quarter note.\n\nNOTE: It is easier to specify the as-performed duration of notes by "
     "typing, for example, d=210",
     120, 1, 19200},
    {44061, "Change As-Performed Duration as Percentage", "Enter percentage:",
     "Enter percentage value 10 to 500.\n\nNOTE: It is easier to specify the percentage duration by typing, for "
     "example, d%80",
     100, 10, 500},
    {44053, "Set Velocity Value", "Enter velocity:",
     "Velocities run from 1 (softest) to 127 (loudest).\n\nNOTE: It is easier to set the velocity of notes by "
     "typing, for example, v=80",
     64, 1, 127},
    {44054, "Change Velocity as Percentage of Original Value", "Enter percentage:",
     "Enter percentage value 10 to 500.\n\nNOTE: It is easier to change velocities by typing, for example, v%80", 100,
     10, 500},
};

// Typed numeric command and the menu command of the same effect.
constexpr int kTypedToMenu[][2] = {
    {48960, 44062}, {48961, 44059}, {48962, 44060}, {48963, 44061}, {48964, 44057},
    {48965, 44058}, {48966, 44055}, {48967, 44056}, {48968, 44053}, {48971, 44054},
};

}  // namespace

const CToolTypedCommands::SNumericEntry* CToolTypedCommands::NumericEntry(int command) {
    for (const SNumericEntry& e : kEntries)
        if (e.command == command) return &e;
    return nullptr;
}

int CToolTypedCommands::MenuCommandOfTyped(int typedCommand) {
    for (const auto& pair : kTypedToMenu)
        if (pair[0] == typedCommand) return pair[1];
    return 0;
}

}  // namespace CX
