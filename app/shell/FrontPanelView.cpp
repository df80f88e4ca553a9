/*
 * Builds the start page as HTML, shows it in a text browser and turns clicks on its links into
 * calls of the program's services. LoadPage registers the pictures, fills the template from the
 * settings and the recent files, and remembers the list it used, so that RefreshRecentFiles can
 * tell whether a reload is due. A click goes from the browser's anchorClicked signal to
 * OnLinkClicked, which handles recent files itself and sends named links through FindLinkIndex to
 * OnLinkCommand. The services are replaceable callbacks in m_actions. The constructor already
 * loads the page, so a recent file source set afterwards shows only after another load.
 */
#include "app/shell/FrontPanelView.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QUrl>

#include "app/shell/AppSettings.h"
#include "app/shell/FrontPanelDoc.h"
#include "app/shell/HelpService.h"
#include "app/shell/QVApp.h"
#include "app/shell/QVHtmlView.h"
#include "app/shell/UiUtil.h"
#include "app/shell/WebPageOpener.h"

namespace CX {

namespace {

// In the order of the link commands; the index is the command.
const char* const kLinkNames[] = {"SearchOndrelSoftwareWebSiteForMidiFiles",
                                  "SearchSponsorWebSiteForMidiFiles",
                                  "VisitSpecialWebSite",
                                  "OpenMIDIOnComputer",
                                  "OpenBrenloFileOnComputer",
                                  "TutorialOptions",
                                  "CreateNewSong",
                                  "LearnAboutOtherOndrelProducts",
                                  "GettingStarted",
                                  "Help",
                                  "DeviceSetup",
                                  "VisitWebSite",
                                  "SetUpInternetBrowser",
                                  "Forum"};

const char* const kHomePage = "https://www.cantrix.org/";
const char* const kForum = "https://forum.cantrix.org/";
const char* const kSponsorPage = "https://www.cantrix.org/midi-links/";
const char* const kSpecialPage = "https://www.cantrix.org/news/";
const char* const kDefaultMidiPage = "https://www.cantrix.org/midi/";

const char* const kTutorialBlock =
    "<tr><td valign='top'><a href='TutorialOptions'><img src='RES:Tutorial' width='32' height='32'></a></td>"
    "<td><a href='TutorialOptions'><b>Learn Cantrix step by step</b></a><br>"
    "Try the tutorial: from a MIDI file to printed sheet music in a few minutes.</td></tr>";

const char* const kRecentIntro =
    "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;-- OR --<p>Select one of the following recently opened files:<p>";

// The images the page names after "RES:": the style's built-in pictures, read
// at the one size the page shows; the style's icon lookup (which first scans
// the desktop's icon themes and reads every size) only where a picture is missing.
struct SImage {
    // The part after "RES:" in the page's image addresses; both spellings must agree or the
    // picture is not found.
    const char* name;
    // A file among Qt's built-in resources; null means that ForumImage draws the picture.
    const char* file;
    // Used only when the file yields no picture, for example because this Qt has no such resource.
    QStyle::StandardPixmap icon;
};
// StyleImages fills its list in this order and LoadPage pairs name i with picture i, so both must
// walk this same table from its start.
const SImage kImages[] = {{"Help", "standardbutton-help-32.png", QStyle::SP_DialogHelpButton},
                          {"Forum", nullptr, QStyle::SP_MessageBoxInformation},
                          {"WebSite", "networkdrive-16.png", QStyle::SP_DriveNetIcon},
                          {"Tutorial", "media-play-32.png", QStyle::SP_MediaPlay},
                          {"NewSong", "file-32.png", QStyle::SP_FileIcon},
                          {"WebMidi", "down-32.png", QStyle::SP_ArrowDown},
                          {"OpenFile", "standardbutton-open-32.png", QStyle::SP_DialogOpenButton}};

// The forum's picture: a speech bubble holding an "i", drawn, so that no theme is searched for it.
QImage ForumImage() {
    // A new QImage holds uninitialised pixels, so the transparent fill has to come before any
    // drawing.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Uniting ellipse and tail into one path keeps the pen from drawing a line where they meet.
    // The offset lets the shape serve twice: moved by 1.5 pixels as the grey shadow, then unmoved
    // as the white bubble on top.
    auto bubble = [](QPointF offset) {
        QPainterPath path;
        path.addEllipse(QRectF(1.5, 1.5, 27.5, 24).translated(offset));
        QPainterPath tail;
        tail.moveTo(QPointF(11.5, 23) + offset);
        tail.lineTo(QPointF(19, 30.5) + offset);
        tail.lineTo(QPointF(19, 24) + offset);
        tail.closeSubpath();
        return path.united(tail);
    };
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128, 160));
    p.drawPath(bubble(QPointF(1.5, 1.5)));
    p.setPen(QPen(QColor(0, 0, 0), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(bubble(QPointF(0, 0)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    // The letter is a dot, a stem from y = 11 to 20.5, a short bar at its upper left and a foot
    // that starts at y = 20, overlapping the stem by half a pixel so that no gap shows.
    p.drawEllipse(QRectF(12.5, 5, 5.5, 4));
    p.drawRect(QRectF(13.5, 11, 4, 9.5));
    p.drawRect(QRectF(11.5, 11, 2, 1.5));
    p.drawRect(QRectF(11, 20, 9, 2));
    return image;
}

// The pictures of kImages in the current style, made once per style: the page is loaded again and again.
const QList<QImage>& StyleImages() {
    // A QPointer becomes null when its style is deleted, so a new style that happens to get the
    // same address is not mistaken for the old one, as it could be with a plain pointer.
    static QPointer<QStyle> madeBy;
    static QList<QImage> images;
    QStyle* style = QApplication::style();
    if (images.isEmpty() || madeBy != style) {
        images.clear();
        for (const SImage& image : kImages) {
            QImage picture = image.file ? QImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/") +
                                                 QLatin1String(image.file))
                                        : ForumImage();
            // The icon's pixmap may be smaller than 32 by 32; the size shown is set by the page's
            // image tags.
            if (picture.isNull()) picture = style->standardIcon(image.icon).pixmap(32, 32).toImage();
            images << picture;
        }
        madeBy = style;
    }
    return images;
}

}  // namespace

// The settings may be null; the page then has the default theme colours and no tutorial block. The
// callbacks openFile, newSong, showHtmlPage and deviceSetup get no default here. SetActions
// replaces the whole set, so a caller that wants to keep the defaults for web addresses, help and
// recent files must pass them again.
CFrontPanelView::CFrontPanelView(CAppSettings* settings, QWidget* parent)
    : CShellView(parent),
      m_settings(settings),
      m_browser(new QTextBrowser(this)),
      m_doc(std::make_unique<CFrontPanelDoc>()) {
    setWindowTitle(m_doc->Title());
    // Without this the browser would try to load the link's target in place of the page; now it
    // only emits anchorClicked and OnLinkClicked decides.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    m_browser->setFrameShape(QFrame::NoFrame);
    QObject::connect(m_browser, &QTextBrowser::anchorClicked, this,
                     [this](const QUrl& url) { OnLinkClicked(url.toString()); });
    setAutoFillBackground(true);
    // The application is looked up at each call, not once here, so the list is simply empty while
    // there is none. It must be set before LoadPage, which asks for the files.
    m_recent = [] { return GetQVApp() ? GetQVApp()->GetRecentFiles() : QStringList(); };
    // The program's own services unless the frame wires others.
    m_actions.openUrl = [](const QString& address) { CWebPageOpener::OpenUrl(address); };
    m_actions.showHelp = [](int topic) { CHelpService::ShowHelp(topic); };
    m_actions.openRecentFile = [](const QString& path) {
        if (GetQVApp()) GetQVApp()->OpenDocumentFile(path);
    };
    LoadPage();
}

// Defined here because deleting m_doc needs the full CFrontPanelDoc, which the header only
// declares.
CFrontPanelView::~CFrontPanelView() = default;

// The view keeps ownership: the pointer is good only as long as the view lives.
CShellDocument* CFrontPanelView::Document() const { return m_doc.get(); }

// Each link target is either a name in kLinkNames or comes in with a placeholder. A target renamed
// here but not in that table makes OnLinkClicked return false. The layout uses tables and
// old-style attributes because the text browser understands only a subset of HTML.
QString CFrontPanelView::PageTemplate() {
    return QStringLiteral(
        "<html><body bgcolor='$BackgroundColor' text='#000000' link='#000066' alink='#0080ff'>"
        "<table width='100%' border='0' cellspacing='8' cellpadding='4'><tr>"
        "<td width='150' valign='top' align='center'>"
        "<p><font size='+3' color='#000066'><b>Cantrix</b></font><br>"
        "<font size='-1'>MIDI to sheet music</font></p><br>"
        "<p><a href='Help'><img src='RES:Help' width='32' height='32'><br>Help</a></p>"
        "<p><a href='Forum'><img src='RES:Forum' width='32' height='32'><br>Forum</a></p>"
        "<p><a href='VisitWebSite'><img src='RES:WebSite' width='32' height='32'><br>Cantrix web site</a></p>"
        "</td><td valign='top' style='border: 1px solid #000066'>"
        "<table border='0' cellspacing='6' cellpadding='4'>"
        "$TutorialOptionsFrontPanelBlock"
        "<tr><td valign='top'><a href='CreateNewSong'><img src='RES:NewSong' width='32' height='32'></a></td>"
        "<td><a href='CreateNewSong'><b>Create a new song</b></a><br>"
        "Start an empty score and enter notes with the mouse, the computer keyboard or a MIDI keyboard.</td></tr>"
        "<tr><td valign='top'><a href='SearchOndrelSoftwareWebSiteForMidiFiles'>"
        "<img src='RES:WebMidi' width='32' height='32'></a></td>"
        "<td><a href='SearchOndrelSoftwareWebSiteForMidiFiles'><b>Find MIDI files on the web</b></a><br>"
        "A click on a MIDI file downloads it and shows it as sheet music. "
        "(<a href='SetUpInternetBrowser'>Choose the browser</a>: the built-in one or your desktop's.)</td></tr>"
        "<tr><td valign='top'><a href='OpenMIDIOnComputer'><img src='RES:OpenFile' width='32' height='32'></a></td>"
        "<td><a href='OpenMIDIOnComputer'><b>Open a MIDI or song file on this computer</b></a><br>"
        "MIDI files (.mid, .kar) become scores; Cantrix songs (.ond) open as they were saved.</td></tr>"
        "<tr><td></td><td>$MostRecentlyOpenedFiles</td></tr>"
        "</table></td></tr></table></body></html>");
}

// Works from its arguments alone, without a view. With seven recent files the first five are
// listed; with none the intro is left out too and the placeholder becomes empty.
QString CFrontPanelView::FillPlaceholders(const QString& page, const QStringList& recentFiles, bool showTutorial,
                                          COLORREF background) {
    QString recent;
    const int listed = std::min<int>(int(recentFiles.size()), kMaxListedFiles);
    if (listed > 0) {
        recent = QString::fromLatin1(kRecentIntro);
        for (int i = 0; i < listed; ++i) {
            // A name is text, never markup; a break chance after each "/" lets long paths wrap.
            QString shown = recentFiles[i].toHtmlEscaped();
            // Must follow the escaping: the other way round, the ampersand of the inserted
            // zero-width space would itself be escaped and show up as text.
            shown.replace(QLatin1Char('/'), QStringLiteral("/&#8203;"));
            if (i > 0) recent += QStringLiteral("<p>");
            // The link carries the position, not the path, so no character of a file name can
            // break the attribute. The name goes in last, because a "%1" inside it would be
            // replaced by a later arg call.
            recent += QStringLiteral("<a href='OpenFile:%1'>%2</a>").arg(i).arg(shown);
        }
    }
    // Two hex digits per part, padded with zeros: red 5, green 255, blue 0 gives #05ff00. Unpadded
    // it would be #5ff0, which is no such colour.
    const QString color = QStringLiteral("#%1%2%3")
                              .arg(GetRValue(background), 2, 16, QLatin1Char('0'))
                              .arg(GetGValue(background), 2, 16, QLatin1Char('0'))
                              .arg(GetBValue(background), 2, 16, QLatin1Char('0'));
    QString text = page;
    // The recent files go in last, so that a file name holding "$..." is not taken for a placeholder.
    text.replace(QStringLiteral("$TutorialOptionsFrontPanelBlock"),
                 showTutorial ? QString::fromLatin1(kTutorialBlock) : QString());
    text.replace(QStringLiteral("$BackgroundColor"), color);
    text.replace(QStringLiteral("$MostRecentlyOpenedFiles"), recent);
    return text;
}

// The theme constants stand when there are no settings. The selection colour is there only because
// GetThemeColors takes both.
COLORREF CFrontPanelView::BackgroundColor() const {
    COLORREF background = CAppSettings::kThemeBackground, selection = CAppSettings::kThemeSelection;
    if (m_settings) m_settings->GetThemeColors(background, selection);
    return TintColor(0x010101, background);
}

// The pictures are registered before setHtml, so that they are there when the page is laid out,
// and again on every load, since the style may have changed.
void CFrontPanelView::LoadPage() {
    QTextDocument* doc = m_browser->document();
    const QList<QImage>& images = StyleImages();
    for (int i = 0; i < int(std::size(kImages)); ++i)
        doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("RES:") + kImages[i].name), images[i]);
    const bool tutorial = m_settings && m_settings->GetDisplayFirstTip();
    const COLORREF background = BackgroundColor();
    // The whole list is kept, not just the five entries shown, so a change further down also
    // counts as a change in RefreshRecentFiles.
    m_shownRecent = m_recent ? m_recent() : QStringList();
    m_browser->setHtml(FillPlaceholders(PageTemplate(), m_shownRecent, tutorial, background));
    QPalette palette = this->palette();
    // The view needs the page's colour as well as the browser: right of kMaxPageWidth the view's
    // own background is visible, painted because autoFillBackground is on.
    palette.setColor(QPalette::Window, QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    setPalette(palette);
    m_browser->setPalette(palette);
}

// An unchanged list leaves the page untouched, so it does not jump back to its top. A changed
// theme or tutorial setting is not noticed here; that takes a call of LoadPage.
void CFrontPanelView::RefreshRecentFiles() {
    if (m_recent && m_recent() != m_shownRecent) LoadPage();
}

// This is HTML written anew from the browser's document, so it differs in form from the text that
// FillPlaceholders returned.
QString CFrontPanelView::PageText() const { return m_browser->toHtml(); }

// The comparison is case-sensitive. The result is the case number in OnLinkCommand:
// "CreateNewSong" stands at 6 and runs case 6, so a name inserted in the middle of the table
// shifts every case after it.
int CFrontPanelView::FindLinkIndex(const QString& link) {
    for (int i = 0; i < int(std::size(kLinkNames)); ++i)
        if (link == QLatin1String(kLinkNames[i])) return i;
    return -1;
}

// True means that the link was recognised; it is returned even where the matching callback is
// empty.
bool CFrontPanelView::OnLinkClicked(const QString& link) {
    if (link.startsWith(QLatin1String("OpenFile:"))) {
        bool ok = false;
        // Skips the nine characters of "OpenFile:", so "OpenFile:2" gives 2, while "OpenFile:x"
        // leaves ok false and is refused below.
        const int index = link.mid(9).toInt(&ok);
        const QStringList files = m_recent ? m_recent() : QStringList();
        // Only what the page listed can be opened.
        if (!ok || index < 0 || index >= std::min<int>(int(files.size()), kMaxListedFiles)) return false;
        if (m_actions.openRecentFile) m_actions.openRecentFile(files[index]);
        return true;
    }
    const int index = FindLinkIndex(link);
    if (index < 0) return false;
    OnLinkCommand(index);
    return true;
}

// An index without a case, such as -1 or 7, does nothing. The lambdas test their callback before
// each call, because calling an empty std::function throws.
void CFrontPanelView::OnLinkCommand(int index) {
    auto open = [this](const QString& address) {
        if (m_actions.openUrl) m_actions.openUrl(address);
    };
    auto help = [this](int topic) {
        if (m_actions.showHelp) m_actions.showHelp(topic);
    };
    auto page = [this](int id) {
        if (m_actions.showHtmlPage) m_actions.showHtmlPage(id);
    };
    switch (index) {
    // The address from the settings wins; the built-in page serves when there are no settings or
    // the address is empty.
    case 0: {
        QString start = m_settings ? m_settings->GetInitialWebPage() : QString();
        open(start.isEmpty() ? QString::fromLatin1(kDefaultMidiPage) : start);
        break;
    }
    case 1:
        open(QString::fromLatin1(kSponsorPage));
        break;
    case 2:
        open(QString::fromLatin1(kSpecialPage));
        break;
    // Both names share one callback, which is not told which of them was clicked.
    case 3:
    case 4:
        if (m_actions.openFile) m_actions.openFile();
        break;
    case 5:
        page(CQVHtmlView::kPageTutorial);
        break;
    case 6:
        if (m_actions.newSong) m_actions.newSong();
        break;
    case 8:
        help(CHelpService::kQuickStart);
        break;
    case 9:
        help(CHelpService::kContents);
        break;
    case 10:
        if (m_actions.deviceSetup) m_actions.deviceSetup();
        break;
    case 11:
        open(QString::fromLatin1(kHomePage));
        break;
    case 12:
        page(CQVHtmlView::kPageBrowserChoice);
        break;
    case 13:
        open(QString::fromLatin1(kForum));
        break;
    default:
        break;
    }
}

// No layout manages the browser, so it is placed here. In a view 1000 wide it takes 780 and leaves
// 220 of plain background; in one 600 wide it takes everything.
void CFrontPanelView::resizeEvent(QResizeEvent* event) {
    CShellView::resizeEvent(event);
    m_browser->setGeometry(0, 0, std::min(width(), kMaxPageWidth), height());
}

}  // namespace CX
