#pragma once
// The view's print cycle: prepare (dialog with the odd/even choice, page
// layout while printing), print each page as page view draws it, end
// (the view comes back as it was); Print Parts over several parts.
#include <QString>
#include <functional>
#include <vector>

class QPrinter;

namespace CX {

class CPrintTarget;

class CPrintController {
public:
    // The print dialog: fills the printer and the page range and choice;
    // false is Cancel. Tests replace it.
    struct SPrintRequest {
        int fromPage = 0;  // page numbers, 0: all
        int toPage = 0;
        int minPage = 1;
        int maxPage = 1;
        int choice = 0;  // EPageChoice
    };
    using DialogHook = std::function<bool(QPrinter& printer, SPrintRequest& request)>;
    // Chooses the parts of Print Parts (indices into the song's part list);
    // an empty answer is Cancel.
    using PartsHook = std::function<std::vector<int>(const std::vector<QString>& parts)>;

    explicit CPrintController(CPrintTarget& target);

    void SetDialogHook(DialogHook hook) { m_dialog = std::move(hook); }
    void SetPartsHook(PartsHook hook) { m_parts = std::move(hook); }
    // The printer used (a PDF printer of the part's paper unless set).
    void SetPrinter(QPrinter* printer) { m_printer = printer; }

    // The normal print command; false when nothing was printed.
    bool PrintAllPages();
    // Print Parts; returns the number of parts printed.
    int PrintParts();

    // The page numbers of the last run, in print order.
    const std::vector<int>& PrintedPages() const { return m_printed; }
    int DialogsShown() const { return m_dialogsShown; }
    bool IsPrinting() const { return m_printing; }

    // The standard dialog: Qt's print dialog with the pages tab.
    static bool RunPrintDialog(QPrinter& printer, SPrintRequest& request);

private:
    bool printRun(bool showDialog);

    CPrintTarget& m_target;
    DialogHook m_dialog;
    PartsHook m_parts;
    QPrinter* m_printer = nullptr;
    std::vector<int> m_printed;
    int m_dialogsShown = 0;
    bool m_printing = false;
    bool m_partsMode = false;
    bool m_firstPart = false;
    SPrintRequest m_lastRequest;
};

}  // namespace CX
