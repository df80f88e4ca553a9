/*
 * Shows built-in information pages as HTML in a text browser and turns clicks on their links into
 * commands. ShowPage finds a page's plain text by its id, BuildPage makes HTML from it with the
 * program's name and any replacements filled in, and the browser displays the result. The links
 * carry names rather than addresses: a click is looked up in a table and the command found goes to
 * OnCommand. What a command does outside the view goes through replaceable callbacks in m_actions,
 * which the constructor fills before a page can be shown. The page id and the width mode are kept
 * between calls, so that the browser can be laid out again on a resize.
 */
#include "app/shell/QVHtmlView.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>
#include <utility>
#include <vector>

#include "app/shell/AppSettings.h"
#include "app/shell/HelpService.h"
#include "app/shell/QVApp.h"
#include "app/shell/QVHtmlDoc.h"
#include "app/shell/WebPageOpener.h"
#include "scrivel/engrave/EngineAppTexts.h"

namespace CX {

namespace {

// Ties the link name written in a page's text, which becomes the href, to the command that a click
// on it runs.
struct SLink {
    const char* name;
    int command;
};

// Names are compared whole and with case. Several names may share one command, as Return, OK and
// Exit do. A page link missing from this table falls back to the user's guide command in
// FindHtmlLinkCommand.
const SLink kLinks[] = {
    {"Return", CommandId::HtmlReturn},
    {"OK", CommandId::HtmlReturn},
    {"Exit", CommandId::HtmlReturn},
    {"StartTutorial", CommandId::HtmlStartTutorial},
    {"DownloadDocumentation", CommandId::HtmlDownloadDocumentation},
    {"RemoveTutorialOptionFromFrontPanel", CommandId::HtmlRemoveTutorialOption},
    {"Forum", CommandId::HtmlForum},
    {"KnowledgeBase", CommandId::HtmlKnowledgeBase},
    {"UsersGuide", CommandId::HelpUsersGuide},
    {"User's Guide", CommandId::HtmlUsersGuide},
    {"Web Site FAQ", CommandId::HtmlWebSiteFaq},
    {"SupportViaEmail", CommandId::HtmlSupportViaEmail},
    {"VisitOurWebSite", CommandId::HtmlVisitOurWebSite},
    {"Survey", CommandId::HtmlSurvey},
    {"ReceiveProductAnnouncements", CommandId::HtmlReceiveAnnouncements},
    {"FindMidiFiles", CommandId::HtmlFindMidiFiles},
    {"How to Send Automated Error Report", CommandId::HtmlErrorReportHelp},
    {"DownloadDbgHelpInfo", CommandId::HtmlDownloadDbgHelp},
    {"ReviewUpdate", CommandId::HtmlReviewUpdate},
    {"InstallUpdate", CommandId::HtmlInstallUpdate},
    {"LearnMore", CommandId::HtmlLearnMore},
    {"UseBuiltInBrowser", CommandId::SettingsUseBuiltInBrowser},
    {"UseExternalBrowser", CommandId::HtmlUseExternalBrowser},
    {"SetUpInternetBrowser", CommandId::HtmlSetUpBrowser},
};

// OnCommand hands these to the openUrl action. They are converted as Latin-1, so other characters
// would have to be percent-encoded. The support entry takes the same path, its mailto scheme
// marking it as mail.
const char* const kForum = "https://forum.cantrix.org/";
const char* const kKnowledgeBase = "https://www.cantrix.org/kb/";
const char* const kDocumentation = "https://www.cantrix.org/docs/cantrix-guide.pdf";
const char* const kFaq = "https://www.cantrix.org/faq/";
const char* const kSupportMail = "mailto:support@cantrix.org";
const char* const kHomePage = "https://www.cantrix.org/";
const char* const kSurvey = "https://www.cantrix.org/comments/";
const char* const kErrorReports = "https://www.cantrix.org/error-reports/";
const char* const kDownloads = "https://www.cantrix.org/download/";

// The page texts: title, separator, introduction, then per link a
// separator, the link, the image, the caption and the description.
const std::pair<int, const char*> kPages[] = {
    {2161,
     "How to Find MIDI Files\n-\n"
     "Thousands of songs are on the web as MIDI files. %APPSHORTNAME% turns any of them into sheet music: click a "
     "link to a .mid, .kar or .zip file and the song opens as a score.\n"
     "-\nFindMidiFiles\nWebMidi.png\nSearch the web for MIDI files\n"
     "Opens a page of MIDI sites. A click on a MIDI file downloads it, asks where to keep it and shows it.\n"
     "-\nSetUpInternetBrowser\nBrowser.png\nChoose the browser\n"
     "Browse inside %APPSHORTNAME%, or in your desktop's own browser.\n"
     "-\nReturn\nReturn.png\nReturn\nBack to %APPSHORTNAME%.\n"},
    {2163,
     "Reporting an Internal Program Error\n-\n"
     "%APPSHORTNAME% met an error it did not expect. A short report helps us find and mend it.\n"
     "-\nDownloadDbgHelpInfo\nReport.png\nHow to report the error\n"
     "What to send and where, so that the report reaches the developers.\n"
     "-\nReturn\nReturn.png\nReturn\nBack to %APPSHORTNAME%.\n"},
    {2174,
     "Check for Latest Software Update\n-\n"
     "Newer versions of %APPSHORTNAME% come through your distribution's package manager or from our web site.\n"
     "-\nReviewUpdate\nCheckForLatestUpdate.gif(41,48)\nWhat is new\nThe changes since your version.\n"
     "-\nInstallUpdate\nInstall.png\nGet the latest version\nThe download page of %APPSHORTNAME%.\n"
     "-\nReturn\nReturn.png\nReturn\nBack to %APPSHORTNAME%.\n"},
    {2181,
     "Which Internet Browser Would You Like to Use?\n-\n"
     "%APPSHORTNAME% can show web pages in its own window, where a click on a MIDI file opens it as a score at "
     "once, or send them to your desktop's browser.\n"
     "-\nUseBuiltInBrowser\n$UseBuiltBrowser.gif\nUse the built-in browser\n"
     "Web pages open in a window of %APPSHORTNAME%; MIDI files you click open as scores.\n"
     "-\nUseExternalBrowser\n$UseExternalBrowser.gif\nUse the desktop browser\n"
     "Web pages open in your usual browser; save MIDI files and open them with File / Open.\n"
     "-\nReturn\nReturn.png\nReturn\nBack to %APPSHORTNAME%.\n"},
    {2182,
     "Tutorial Options\n-\n"
     "New to %APPSHORTNAME%? The tutorial shows the main steps in a few minutes.\n"
     "-\nStartTutorial\nTutorial.png\nStart the tutorial\nFrom a MIDI file to printed sheet music, step by step.\n"
     "-\nDownloadDocumentation\nDocument.png\nGet the user's guide\nThe whole guide as one document to read or "
     "print.\n"
     "-\nRemoveTutorialOptionFromFrontPanel\nRemove.png\nHide the tutorial on the start page\n"
     "You can still start it from the Help menu.\n"
     "-\nReturn\nReturn.png\nReturn\nBack to %APPSHORTNAME%.\n"},
    {2269,
     "Opening MIDI Files with %APPSHORTNAME%\n-\n"
     "To open MIDI files with %APPSHORTNAME% from your file manager, choose it as the default application for MIDI "
     "files in the Options menu, or with your file manager's \"Open With\" dialog.\n"
     "-\nReturn\nReturn.png\nReturn\nBack to %APPSHORTNAME%.\n"},
    {404,
     "Technical Support for %APPSHORTNAME%\n-\n"
     "Most questions are answered in the user's guide and the knowledge base.\n"
     "-\nUsersGuide\nHelp.png\nUser's guide\nThe help pages of %APPSHORTNAME%.\n"
     "-\nForum\nForum.png\nUsers' forum\nAsk other users and the developers.\n"
     "-\nKnowledgeBase\nKnowledgeBase.png\nKnowledge base\nAnswers to common questions.\n"
     "-\nSupportViaEmail\nMail.png\nWrite to support\nSend us your question by e-mail.\n"
     "-\nReturn\nReturn.png\nReturn\nBack to %APPSHORTNAME%.\n"},
};

// The pages name image files, but the pictures are standard icons of the current style. The
// constructor registers each under its name, so an image named in a page needs an entry here to
// have a picture. The two check mark entries appear in no page text; BrowserChoiceSubstitutions
// brings them in.
const std::pair<const char*, QStyle::StandardPixmap> kImages[] = {
    {"WebMidi.png", QStyle::SP_ArrowDown},
    {"Browser.png", QStyle::SP_DriveNetIcon},
    {"Return.png", QStyle::SP_ArrowBack},
    {"Report.png", QStyle::SP_MessageBoxWarning},
    {"CheckForLatestUpdate.gif", QStyle::SP_BrowserReload},
    {"Install.png", QStyle::SP_DialogSaveButton},
    {"CheckMark.gif", QStyle::SP_DialogApplyButton},
    {"NoCheckMark.gif", QStyle::SP_DialogCancelButton},
    {"Tutorial.png", QStyle::SP_MediaPlay},
    {"Document.png", QStyle::SP_FileIcon},
    {"Remove.png", QStyle::SP_TrashIcon},
    {"Help.png", QStyle::SP_DialogHelpButton},
    {"Forum.png", QStyle::SP_MessageBoxInformation},
    {"KnowledgeBase.png", QStyle::SP_FileDialogInfoView},
    {"Mail.png", QStyle::SP_DialogYesButton},
};

// Keys and values of "ignored$key=value$key=value"; a key without a value is dropped.
std::vector<std::pair<QString, QString>> ParseSubstitutions(const QString& text) {
    std::vector<std::pair<QString, QString>> pairs;
    // What stands before the first dollar sign is ignored, such as the "@" that
    // BrowserChoiceSubstitutions writes. A text without a dollar sign gives no pairs, which is the
    // normal case for pages without replacements.
    const int first = int(text.indexOf(QLatin1Char('$')));
    if (first < 0) return pairs;
    // Line breaks end a pair just as dollar signs do, so neither can be part of a key or value.
    for (const QString& item : text.mid(first + 1).split(QRegularExpression(QStringLiteral("[$\r\n]")))) {
        const int equals = int(item.indexOf(QLatin1Char('=')));
        // Drops items with no equals sign (-1), an empty key (0) or an empty value. An empty key
        // must not get through, because BuildPage would then replace every bare dollar sign in the
        // page. Only the first equals sign divides, so a value may contain more of them.
        if (equals <= 0 || equals == item.size() - 1) continue;
        pairs.emplace_back(item.left(equals), item.mid(equals + 1));
    }
    return pairs;
}

}  // namespace

CQVHtmlView::CQVHtmlView(QWidget* parent)
    : CShellView(parent), m_browser(new QTextBrowser(this)), m_doc(std::make_unique<CQVHtmlDoc>()) {
    setWindowTitle(QStringLiteral("Announcement"));
    // The hrefs are command names, not places to go to. With this off the browser does not try to
    // load them and only emits anchorClicked.
    m_browser->setOpenLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnLinkClicked(url.toString()); });
    // The view itself is painted white as well as the browser, because a page held to the maximum
    // width leaves strips of the view visible on both sides.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    // The address must be formed as in BuildPage's img tags, "RES:" plus the name, or the document
    // does not find the picture. The 48 by 48 size matches the default that BuildPage uses.
    for (const auto& [name, icon] : kImages)
        m_browser->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("RES:") + name),
                                           QApplication::style()->standardIcon(icon).pixmap(48, 48).toImage());

    // Default callbacks. OnCommand tests each one before calling it, so any may be empty.
    // findMidiFiles and removeTutorialOption are not set here; OnCommand has its own fallback for
    // the latter.
    m_actions.showHelp = [](int topic) { CHelpService::ShowHelp(topic); };
    m_actions.openUrl = [](const QString& address) { CWebPageOpener::OpenUrl(address); };
    // The browser choice page needs check marks that match the stored setting, so they are worked
    // out each time it is shown. Without an application object or settings the desktop browser is
    // marked as chosen.
    m_actions.showPage = [this](int id, bool fullWidth) {
        CAppSettings* settings = GetQVApp() ? GetQVApp()->GetSettings() : nullptr;
        const bool internal = settings && settings->Get(ESetting::UseInternalBrowser) != 0;
        ShowPage(id, id == kPageBrowserChoice ? BrowserChoiceSubstitutions(internal) : QString(), fullWidth);
    };
    m_actions.setUseInternalBrowser = [](bool internal) {
        if (GetQVApp() && GetQVApp()->GetSettings())
            GetQVApp()->GetSettings()->Set(ESetting::UseInternalBrowser, internal ? 1 : 0);
    };
    // Inside an MDI area the frame around the view is closed, not just the view in it. A view with
    // any other parent, or none, closes itself.
    m_actions.close = [this] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            frame->close();
        } else {
            close();
        }
    };
}

CQVHtmlView::~CQVHtmlView() = default;

// The view keeps ownership; the pointer is good only while the view lives.
CShellDocument* CQVHtmlView::Document() const { return m_doc.get(); }

// Gives the raw text, with its placeholders still in it. An unknown id gives an empty string,
// which ShowPage takes as "no such page".
QString CQVHtmlView::PageSource(int pageId) {
    for (const auto& [id, text] : kPages)
        if (id == pageId) return QString::fromUtf8(text);
    return {};
}

// Each key is an image name as the page writes it after a dollar sign. For true,
// "$UseBuiltBrowser.gif" in the page becomes "CheckMark.gif" and "$UseExternalBrowser.gif" becomes
// "NoCheckMark.gif"; for false the two marks change places.
QString CQVHtmlView::BrowserChoiceSubstitutions(bool internal) {
    return internal ? QStringLiteral("@$UseBuiltBrowser.gif=CheckMark.gif$UseExternalBrowser.gif=NoCheckMark.gif")
                    : QStringLiteral("@$UseBuiltBrowser.gif=NoCheckMark.gif$UseExternalBrowser.gif=CheckMark.gif");
}

// Works in two passes: replacements on the whole text, then a split into lines whose meaning
// depends only on their position. The first three are title, separator and introduction; each
// further five make one table row. Returns an empty string when the first three are not all there.
QString CQVHtmlView::BuildPage(const QString& source, const QString& substitutions, const QString& appName) {
    const auto pairs = ParseSubstitutions(substitutions);
    QString text = source;
    text.replace(QStringLiteral("%APPSHORTNAME%"), appName);
    // Pairs are applied in order over the whole text, so a key that begins another key must come
    // after the longer one.
    for (const auto& [key, value] : pairs) text.replace(QLatin1Char('$') + key, value);

    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        // Dropping empty lines removes the one that follows the last line break. It also means
        // that no field may be left blank: the lines after it would all move up by one and land in
        // the wrong places.
        if (!line.isEmpty()) lines << line;
    }
    if (lines.size() < 3) return {};
    // Sizes in points through style sheets: the text browser reads a font size only as 1 to 7.
    const QString font = QStringLiteral("font-family: Verdana, Arial, Helvetica, sans-serif");
    QString html = QStringLiteral(
                       "<body bgcolor='#ffffff' text='#000000' link='#000066' alink='#0080ff'><div align='center'>"
                       "<p align='left' style='%1; font-size: 9pt'><a href='Return'><b>Return</b></a></p>"
                       "<p align='center' style='%1; font-size: 16pt; color: #000066'><b>%2</b></p>")
                       .arg(font, lines[0]);
    html += QStringLiteral("<p align='left' style='%1; font-size: 10pt'>%2</p><br>").arg(font, lines[2]);
    html += QStringLiteral("<table width='95%' border='0' cellspacing='2' cellpadding='2'>");
    static const QRegularExpression sized(QStringLiteral("^(.*)\\(([^,]*),([^)]*)\\)$"));
    // Line i is the separator and is not read. A block that lacks any of its five lines is left
    // out. The page about opening MIDI files has 8 lines: i = 3 passes since 7 < 8 and gives its
    // one row, then i = 8 ends the loop.
    for (int i = 3; i + 4 < lines.size(); i += 5) {
        const QString& link = lines[i + 1];
        QString image = lines[i + 2];
        int width = 48, height = 48;
        // A name that was replaced above no longer starts with a dollar sign and goes to the size
        // check below, so a replacement value may carry a size too. A sign still here is taken
        // off.
        if (image.startsWith(QLatin1Char('$'))) {
            image = image.mid(1);
            for (const auto& [key, value] : pairs)
                if (key == image) {
                    image = value;
                    break;
                }
        } else if (const QRegularExpressionMatch m = sized.match(image); m.hasMatch()) {
            image = m.captured(1);
            bool ok = false;
            width = m.captured(2).trimmed().toInt(&ok);
            if (!ok) width = 48;
            height = m.captured(3).trimmed().toInt(&ok);
            if (!ok) height = 48;
        }
        const QString img =
            QStringLiteral("<img src='RES:%1' width='%2' height='%3'>").arg(image).arg(width).arg(height);
        // One call of arg with all the values fills the places in a single pass. Chained calls
        // would look for places again in text already inserted, so a percent sign followed by a
        // digit in a caption could be mistaken for one.
        html += QStringLiteral(
                    "<tr><td width='22%' valign='top'><table width='100%'><tr>"
                    "<td width='35%' valign='top'><a href='%1'>%2</a></td>"
                    "<td width='65%' valign='top' style='%3; font-size: 10pt'><a href='%1'><b>%4</b></a></td>"
                    "</tr></table></td><td width='3%'></td>"
                    "<td width='75%' valign='top' style='%3; font-size: 10pt'>%5</td></tr>"
                    "<tr><td colspan='3'>&nbsp;</td></tr>")
                    .arg(link, img, font, lines[i + 3], lines[i + 4]);
    }
    html += QStringLiteral("</table></div></body>");
    return html;
}

// Never fails: an unknown name gives the user's guide command, so a mistyped link in a page opens
// the help instead of doing nothing.
int CQVHtmlView::FindHtmlLinkCommand(const QString& link) {
    for (const SLink& entry : kLinks)
        if (link == QLatin1String(entry.name)) return entry.command;
    return kCmdUsersGuide;
}

// Returns false for an unknown id before anything is changed, so the page on show, its id and its
// width stay as they were.
bool CQVHtmlView::ShowPage(int pageId, const QString& substitutions, bool fullWidth) {
    const QString source = PageSource(pageId);
    if (source.isEmpty()) return false;
    m_pageId = pageId;
    m_fullWidth = fullWidth;
    m_browser->setHtml(BuildPage(source, substitutions, QString::fromStdString(KE::GetApplicationNameText())));
    // The new page may have another width mode than the last one while the view's size stays the
    // same. No resize event comes then, so the browser is placed here.
    layoutBrowser();
    return true;
}

bool CQVHtmlView::OnLinkClicked(const QString& link) { return OnCommand(FindHtmlLinkCommand(link)); }

// Returns true for each command it knows, even when the callback behind it is empty and nothing
// happens. False means only that the id is not one of this view's commands.
bool CQVHtmlView::OnCommand(int id) {
    auto help = [this](int topic) {
        if (m_actions.showHelp) m_actions.showHelp(topic);
    };
    auto open = [this](const char* address) {
        if (m_actions.openUrl) m_actions.openUrl(QString::fromLatin1(address));
    };
    // The marks are drawn from the choice just made, not read back from the settings, so the page
    // follows the click even if no settings object took the value. The width mode of the current
    // page is kept.
    auto choose = [this](bool internal) {
        if (m_actions.setUseInternalBrowser) m_actions.setUseInternalBrowser(internal);
        // The page shows the new choice at once.
        ShowPage(kPageBrowserChoice, BrowserChoiceSubstitutions(internal), m_fullWidth);
    };
    switch (id) {
    case kCmdClose:
        if (m_actions.close) m_actions.close();
        return true;
    case CommandId::HtmlStartTutorial:
        help(CHelpService::kQuickStart);
        return true;
    case CommandId::HtmlDownloadDocumentation:
        open(kDocumentation);
        return true;
    case CommandId::HtmlRemoveTutorialOption:
        // A callback, when given, replaces the default entirely; the setting is then left for it
        // to change. Otherwise the start page's tutorial hint is switched off directly in the
        // settings, if there are any.
        if (m_actions.removeTutorialOption) {
            m_actions.removeTutorialOption();
        } else if (GetQVApp() && GetQVApp()->GetSettings()) {
            GetQVApp()->GetSettings()->SetDisplayFirstTip(false);
        }
        return true;
    case CommandId::HtmlForum:
        open(kForum);
        return true;
    case CommandId::HtmlKnowledgeBase:
        open(kKnowledgeBase);
        return true;
    // Unknown links arrive here too, by way of FindHtmlLinkCommand's fallback.
    case kCmdUsersGuide:
    case CommandId::HtmlUsersGuide:
    case CommandId::HtmlErrorReportHelp:
        help(CHelpService::kContents);
        return true;
    case CommandId::HtmlWebSiteFaq:
        open(kFaq);
        return true;
    case CommandId::HtmlSupportViaEmail:
        open(kSupportMail);
        return true;
    case CommandId::HtmlVisitOurWebSite:
        open(kHomePage);
        return true;
    case CommandId::HtmlSurvey:
        open(kSurvey);
        return true;
    case CommandId::HtmlFindMidiFiles:
        if (m_actions.findMidiFiles) m_actions.findMidiFiles();
        return true;
    case CommandId::HtmlDownloadDbgHelp:
        open(kErrorReports);
        return true;
    case CommandId::HtmlReviewUpdate:
    case CommandId::HtmlInstallUpdate:
        // Updates come from the package manager or the download page; no updater of our own.
        open(kDownloads);
        return true;
    case CommandId::SettingsUseBuiltInBrowser:
        choose(true);
        return true;
    case CommandId::HtmlUseExternalBrowser:
        choose(false);
        return true;
    case CommandId::HtmlSetUpBrowser:
        // Goes through the callback instead of calling ShowPage directly, since the default
        // callback reads the stored setting for the check marks.
        if (m_actions.showPage) m_actions.showPage(kPageBrowserChoice, true);
        return true;
    case CommandId::HtmlReceiveAnnouncements:
    case CommandId::HtmlLearnMore:
        return true;
    default:
        return false;
    }
}

// The browser is placed by hand and has no layout manager, so it must be fitted again at each
// change of size.
void CQVHtmlView::resizeEvent(QResizeEvent* event) {
    CShellView::resizeEvent(event);
    layoutBrowser();
}

// Gives the browser the full height and, unless the page asked for full width, at most
// kMaxPageWidth, centred. A view 200 pixels wider than the limit leaves 100 on each side; a
// narrower view is filled, with x at 0. Needs m_fullWidth to be set first, as ShowPage does.
void CQVHtmlView::layoutBrowser() {
    const int w = m_fullWidth ? width() : std::min(width(), kMaxPageWidth);
    m_browser->setGeometry((width() - w) / 2, 0, w, height());
}

}  // namespace CX
