/*
 * Lets the user pick accompaniment takes, edits ten volume and pan numbers, and gathers a style
 * folder's catalogues into one tab-separated list. Both dialogs store their result in accept()
 * only after a check passes; otherwise they show a message and stay open. BuildBiabStyleList()
 * fills one map keyed by upper-cased style file name: catalogue lines create entries, style info
 * lines set categories, and ScanStyleFolder() adds the paths of the style files it meets. Entries
 * that never get a path are left out of the written list.
 */
#include "app/dialogs/AccompanimentDlgs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "app/dialogs/PartListBox.h"
#include "app/shell/AppSettings.h"
#include "app/shell/PromptService.h"
#include "platform/core/AtomicFile.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/Song.h"
#include "scrivel/song/StaffArrangement.h"

namespace CX {

// ---- take chooser ----

CBiabPartDlg::CBiabPartDlg(KE::CSong* song, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_song(song), m_list(new CStaffArrangementListBox(this)) {
    setWindowTitle(QStringLiteral("Select Band-in-a-Box Take"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FillPartList(false);
}

// The two modes do separate work. With checkOnly the list box is not touched and the song's own
// parts give the answer, up to the first take found; without it the result is true even when the
// list stays empty.
bool CBiabPartDlg::FillPartList(bool checkOnly) {
    if (!checkOnly) {
        m_list->FillWithParts(m_song, true, true);
        return true;
    }
    // A null song or one without a part list falls through to the message, just like a song
    // without takes.
    if (m_song && m_song->GetPartList())
        for (KE::CStaffArrangement* p = m_song->GetPartList()->GetHead(); p; p = p->GetNext())
            if (p->GetAccompanimentPart()) return true;
    CPromptService::Current().Ask(QStringLiteral("No Band-in-a-Box parts have yet been generated for this song."),
                                  EPromptButtons::Ok, EPromptIcon::Information, this);
    return false;
}

void CBiabPartDlg::accept() {
    std::vector<KE::CStaffArrangement*> parts;
    m_list->GetSelectedParts(parts);
    if (parts.empty()) {
        CPromptService::Current().Ask(QStringLiteral("Please select at a Band-in-a-Box 'take'."), EPromptButtons::Ok,
                                      EPromptIcon::Information, this);
        return;
    }
    // Reached only with at least one part selected, so ChosenParts() stays empty until an OK
    // succeeds.
    m_chosen = std::move(parts);
    CDialogWithHelp::accept();
}

// ---- volume and pan ----

CBiabInstrumentSettingDlg::CBiabInstrumentSettingDlg(CAppSettings* settings, QWidget* parent)
    : CDialogWithHelp(kTemplateId, parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("Band-in-a-Box Instrument Volume and Pan"));
    if (m_settings) {
        m_values = m_settings->GetAccompanimentVolumeAndPan();
    } else {
        // Without settings the fields start from fixed volume and pan pairs: 90 and 44 for Bass,
        // 80 and 64 for Drums, and so on down the rows.
        m_values = {90, 44, 80, 64, 90, 84, 90, 94, 90, 34};
    }
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Volume"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Pan"), this), 0, 2);
    const char* names[5] = {"Bass", "Drums", "Piano", "Guitar", "Extra"};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(QString::fromLatin1(names[row]), this), row + 1, 0);
        for (int column = 0; column < 2; ++column) {
            // Volume and pan alternate in the flat array. Piano's pan is row 2, column 1, so index
            // 5: it shows m_values[5] and its field is named edit2455.
            const int index = row * 2 + column;
            auto* edit = new QLineEdit(QString::number(m_values[size_t(index)]), this);
            edit->setObjectName(QStringLiteral("edit%1").arg(2450 + index));
            m_edits[size_t(index)] = edit;
            grid->addWidget(edit, row + 1, column + 1);
        }
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CBiabInstrumentSettingDlg::accept() {
    // The numbers are read into a local array, so a bad field halfway down leaves m_values and the
    // settings untouched. Empty text, or a number too large for an int, makes toInt() fail.
    std::array<int, 10> values{};
    for (size_t i = 0; i < m_edits.size(); ++i) {
        bool ok = false;
        values[i] = m_edits[i]->text().trimmed().toInt(&ok);
        if (!ok) {
            CPromptService::Current().Ask(QString::fromLatin1(kIntegerMessage), EPromptButtons::Ok,
                                          EPromptIcon::Warning, this);
            // The focus and selection go to the first field that failed, so typing replaces the
            // bad text at once.
            m_edits[i]->setFocus();
            m_edits[i]->selectAll();
            return;
        }
    }
    m_values = values;
    if (m_settings) m_settings->SetAccompanimentVolumeAndPan(m_values);
    CDialogWithHelp::accept();
}

// ---- style list ----

namespace {

namespace fs = std::filesystem;

// What is known of one style. A catalogue line gives title, category and extra; filePath and
// fileTitle stay empty until a folder scan finds the style file.
struct SBiabStyle {
    std::string filePath;
    std::string fileTitle;
    std::string title;
    std::string category;
    std::string extra;
};

using StyleMap = std::map<std::string, SBiabStyle>;

std::string UpperCased(std::string text) {
    // The cast matters: toupper() is undefined for negative values, which a plain char can hold
    // for non-ASCII letters.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsFieldBreak(char c) { return c == '@' || c == '\\' || c == '^' || c == '*' || c == '\n'; }

// Cuts a line at the break characters and drops empty pieces, so a run of breaks counts as one.
// "@JAZZ.STY^Jazz^*Swing" gives "JAZZ.STY", "Jazz" and "Swing". An empty field therefore does not
// hold its place: the later ones move up.
std::vector<std::string> SplitStyleFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (IsFieldBreak(c)) {
            if (!field.empty()) fields.push_back(std::move(field));
            // A moved-from string has no guaranteed content, so it is cleared before it collects
            // the next field.
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(std::move(field));
    return fields;
}

// Lines of any length, without their line ends (files written on other
// systems end lines with CR LF).
template <typename F>
void ForEachLine(const fs::path& path, F each) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no lines and no error, which makes each catalogue
    // optional.
    if (!in) return;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        each(line);
    }
}

void AddCatalogueLine(StyleMap& styles, const std::string& line, const std::string& category) {
    const std::vector<std::string> f = SplitStyleFields(line);
    if (f.size() < 3) return;
    // try_emplace() keeps an entry that already exists, so the first catalogue to name a style
    // decides its title and extra text. The order in which the files are read is thus their order
    // of priority.
    styles.try_emplace(UpperCased(f[0]), SBiabStyle{{}, {}, f[1], category, f[2]});
}

// ";^@name,n,n,n,n,feel,n,n,n,n": the style is known, in the category.
void AddStyleInfoLine(StyleMap& styles, const std::string& rest, const std::string& category) {
    // Only the text before the first white space counts; with none, the whole rest is taken.
    const std::string word = rest.substr(0, rest.find_first_of(" \t\r\n\v\f"));
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = word.find(',', start);
        // Unlike SplitStyleFields(), this keeps empty fields, so "a,,b" gives three. The test for
        // ten fields below therefore asks for at least nine commas.
        fields.push_back(word.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() < 10) return;
    // The index operator adds the style when it is not yet known, leaving its title empty. For a
    // known style it replaces the category, so here the last line read wins.
    styles[UpperCased(fields[0])].category = category;
}

// Handles the folder's own files first and its subfolders afterwards. With readLists it also takes
// in the .ls3 lists on the way; without it, it only matches style files to entries already in the
// map.
void ScanStyleFolder(StyleMap& styles, const fs::path& folder, bool readLists) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return;  // a folder that cannot be read is skipped
    // Directory order is unspecified, so sorting makes the result repeatable. It matters because a
    // later file of the same name replaces an earlier path.
    std::sort(entries.begin(), entries.end());
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Links to folders are not descended into, so a link that points back to a parent cannot
        // cause endless recursion.
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            if (!name.empty() && name[0] != '.') folders.push_back(entry.path());
            continue;
        }
        // A name needs at least one character before its four-character ending; this also keeps
        // the substr() below within range.
        if (name.size() <= 4) continue;
        const std::string upper = UpperCased(name);
        std::string ending = name.substr(name.size() - 4);
        for (char& c : ending) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (ending == ".sty" && name[0] != '-' && name[0] != '=') {
            // A style file that no catalogue has named so far is passed over, not added. The
            // lookup uses the whole upper-cased name with its ending, as the catalogue keys do.
            if (auto found = styles.find(upper); found != styles.end()) {
                // The file's own name: upper-casing it would name no file here.
                found->second.filePath = (folder / name).string();
                found->second.fileTitle = upper.substr(0, upper.size() - 4);
            }
        } else if (readLists && ending == ".ls3") {
            // The category lasts from one '~' line to the next within this list and starts empty
            // for each file. Lines starting with '@' are added without it; only the ";^@" lines
            // use it, or "Other" while it is empty.
            std::string category;
            ForEachLine(entry.path(), [&](const std::string& line) {
                if (line.rfind('~', 0) == 0)
                    category = line.substr(1);
                else if (line.rfind('@', 0) == 0)
                    AddCatalogueLine(styles, line, std::string());
                else if (line.rfind(";^@", 0) == 0)
                    AddStyleInfoLine(styles, line.substr(3), category.empty() ? "Other" : category);
            });
        }
    }
    for (const fs::path& sub : folders) ScanStyleFolder(styles, sub, readLists);
}

}  // namespace

bool BuildBiabStyleList(const std::string& folderText, int& count, std::string& error) {
    count = 0;
    const fs::path folder(folderText);
    StyleMap styles;
    bool inCategory = false;
    std::string category;
    // A '~' line sets the category for the lines that follow; lines before the first one get
    // "Other". This file is read first, so its titles win over those of the later catalogues.
    ForEachLine(folder / "BBW.LST", [&](const std::string& line) {
        if (line.rfind('~', 0) == 0) {
            category = line.substr(1);
            inCategory = true;
        } else {
            AddCatalogueLine(styles, line, inCategory ? category : std::string("Other"));
        }
    });
    ForEachLine(folder / "stylesinfo1.txt",
                [&](const std::string& line) { AddCatalogueLine(styles, line, std::string()); });
    ForEachLine(folder / "stylesinfo2.txt", [&](const std::string& line) {
        if (line.rfind(";^@", 0) == 0) AddStyleInfoLine(styles, line.substr(3), "Other");
    });
    // Two passes are needed because a list can name a style whose file was already passed:
    // "Blues.sty" sorts before "Styles.ls3". The first pass learns such styles and the second
    // finds their files.
    ScanStyleFolder(styles, folder, true);
    ScanStyleFolder(styles, folder, false);

    // The pointers refer to entries inside the map, which must not lose any of them while order is
    // in use.
    std::vector<const SBiabStyle*> order;
    for (const auto& [key, style] : styles) order.push_back(&style);
    // Styles without a category come first, then categories and titles in plain byte order. Full
    // ties keep the map's order by file name, because the sort is stable.
    std::stable_sort(order.begin(), order.end(), [](const SBiabStyle* a, const SBiabStyle* b) {
        if (a->category.empty() != b->category.empty()) return a->category.empty();
        if (a->category != b->category) return a->category < b->category;
        return a->title < b->title;
    });

    const fs::path listPath = folder / "OndrelBiabStyleList.txt";
    std::string out;
    for (const SBiabStyle* s : order) {
        // A style named in a catalogue but with no file found is neither written nor counted.
        if (s->filePath.empty()) continue;
        // Each line holds category, path, title and extra text. A style known only from a style
        // info line has no title, so its file name without the ending stands in.
        out += s->category + '\t' + s->filePath + '\t' + (s->title.empty() ? s->fileTitle : s->title) + '\t' +
               s->extra + '\n';
        ++count;
    }
    std::string reason;
    if (!CAtomicFile::Write(listPath.string(), out, &reason)) {
        error = "Cannot write " + listPath.string() + (reason.empty() ? std::string() : ": " + reason);
        return false;
    }
    return true;
}

}  // namespace CX
