// Text cells, lyrics and page texts: lines, measuring, alignment, lyric
// syllables in MusicXML, fields of page texts and dragging them.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <cstdlib>

#include "SymbolScene.h"
#include "scrivel/draw/ScrivelDC.h"
#include "scrivel/layout/Measure.h"
#include "scrivel/layout/Page.h"
#include "scrivel/layout/System.h"
#include "scrivel/layout/VerticalSlice.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/symbols/Chord.h"
#include "scrivel/symbols/Lyric.h"
#include "scrivel/symbols/MusicXmlExportContext.h"
#include "scrivel/symbols/NoteHead.h"
#include "scrivel/symbols/PageText.h"
#include "scrivel/symbols/RehearsalMark.h"
#include "scrivel/symbols/Tempo.h"
#include "scrivel/symbols/Tie.h"

namespace symboltest {
namespace {

using tinyxml2::XMLElement;

constexpr LONG kNoTitle = -100000;

TEST(Texts, LinesBreakAtEitherPairOnce) {
    using L = std::vector<std::string>;
    EXPECT_EQ(CMIText::SplitLines("a\r\nb"), (L{"a", "b"}));
    EXPECT_EQ(CMIText::SplitLines("a\n\rb"), (L{"a", "b"}));
    EXPECT_EQ(CMIText::SplitLines("a\r\rb"), (L{"a", "", "b"}));
    EXPECT_EQ(CMIText::SplitLines(""), (L{""}));
    // Trailing hyphens count while two characters stand before them.
    EXPECT_EQ(CMIText::CountTrailingHyphens("ab-"), 1);
    EXPECT_EQ(CMIText::CountTrailingHyphens("ab--"), 2);
    EXPECT_EQ(CMIText::CountTrailingHyphens("a-"), 0);
}

class TextCells : public ::testing::Test {
protected:
    SymbolScene scene{1, 3};
    void SetUp() override { scene.Engrave(0, 3); }

    CTempo* Tempo(LONG measure, const CSlice& slice, const std::string& text) {
        auto* tempo = new CTempo(nullptr, &scene.Score(), scene.Conductor(), measure, slice, nullptr);
        static_cast<FakeText*>(tempo->GetEngravedText())->m_text = text;
        return tempo;
    }
    CLyric* Lyric(LONG measure, LONG tick, const std::string& text) {
        auto* lyric = new CLyric(nullptr, &scene.Score(), scene.m_tracks[0], measure, CSlice::FromTicks(tick), nullptr);
        static_cast<FakeText*>(lyric->GetEngravedText())->m_text = text;
        return lyric;
    }
};

TEST_F(TextCells, EmptyTextsMeasureOneLineAndAlignByTheirSlice) {
    CTempo* empty = Tempo(0, CSlice(0, 1920), "");
    CRect r;
    empty->GetTextBounds(scene.DC(), r);
    EXPECT_EQ(r.left, -16);
    EXPECT_EQ(r.right, 16);
    EXPECT_EQ(r.top, -1);
    EXPECT_GT(r.bottom, 0);
    // Centred on its origin at an ordinary slice; ending at it at an after-end slice.
    CTempo* centred = Tempo(1, CSlice(480, 1920), "Allegro");
    CTempo* ending = Tempo(1, CSlice(kSliceAfterEnd, 90), "Allegro");
    CRect a, b;
    centred->GetTextBounds(scene.DC(), a);
    ending->GetTextBounds(scene.DC(), b);
    EXPECT_NEAR(a.left + a.right, 0, 1);
    EXPECT_EQ(b.right, 0);
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(ending->GetAlignment(), kTextRight);
    // A hidden cell adds nothing to its measure's extent.
    centred->SetFlags(kOndrelHiddenForDrag, kFlagsSet);
    CRect hidden;
    centred->GetBounds(hidden, scene.DC(), 0, false);
    EXPECT_TRUE(hidden.IsRectEmpty() || hidden.IsRectNull());
}

TEST_F(TextCells, LyricSyllablesInMusicXml) {
    struct Case {
        std::string verse;
        const char* syllabic;
        std::string text;
        bool elision;
    };
    const Case cases[] = {
        {"ab-", "begin", "ab", false},
        {"ab--", nullptr, "ab", true},
        {"a-", "single", "a-", false},
        {"word", "single", "word", false},
        {"don\xE2\x80\x99t", "single", "don't", false},
    };
    LONG tick = 0;
    for (const Case& c : cases) {
        CChord* chord = scene.AddChord(0, 0, tick, 0, {{67, 5}}, 1);
        CLyric* lyric = Lyric(0, tick, c.verse);
        tinyxml2::XMLDocument doc;
        CMusicXmlExportContext context(doc);
        XMLElement* note = doc.NewElement("note");
        doc.InsertEndChild(note);
        context.RegisterNode(chord->GetFirstNoteHead(), note);
        context.SetPass(13);
        lyric->ExportMusicXml(context);
        XMLElement* element = note->FirstChildElement("lyric");
        ASSERT_NE(element, nullptr) << c.verse;
        EXPECT_STREQ(element->Attribute("number"), "1");
        XMLElement* syllabic = element->FirstChildElement("syllabic");
        if (c.syllabic) {
            EXPECT_STREQ(syllabic ? syllabic->GetText() : "", c.syllabic) << c.verse;
        } else {
            EXPECT_EQ(syllabic, nullptr) << c.verse;
        }
        EXPECT_EQ(std::string(element->FirstChildElement("text")->GetText()), c.text) << c.verse;
        EXPECT_EQ(element->FirstChildElement("elision") != nullptr, c.elision) << c.verse;
        if (c.elision) {
            EXPECT_EQ(element->LastChildElement("text")->GetText(), nullptr);
        }
        tick += 240;
    }
}

TEST_F(TextCells, TheViewDecidesOnBreakMarksAndLoopMarks) {
    scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    Lyric(0, 0, "la/");
    CRehearsalMark* mark = CRehearsalMark::AddRehearsalMark(scene.Score(), scene.m_tracks[0],
                                                            CLocation(1, CSlice(0, 1920)));
    mark->SetText("B");
    scene.LayOut(100);
    LONG showBreaks = 0, loopEnd = 0;
    std::vector<std::string> loopTexts;
    int breakQuestions = 0;
    scene.Score().SetQueryCallback([&](CScore*, COndrel*, CScoreQuery& query) -> LONG {
        if (query.request == CScoreRequest::KaraokeBreaks) {
            ++breakQuestions;
            return showBreaks;
        }
        if (query.request == CScoreRequest::LoopMarkOfText) {
            loopTexts.push_back(query.text);
            return loopEnd;
        }
        return 0;
    });
    const QImage hidden = scene.Render(0, 100);
    EXPECT_GT(breakQuestions, 0);
    EXPECT_EQ(loopTexts, std::vector<std::string>{"B"});
    showBreaks = 1;
    const QImage shown = scene.Render(0, 100);
    // The slash after the syllable appears only while the view shows breaks.
    EXPECT_NE(hidden, shown);

    // The mark that starts the loop is filled green, the one that ends it red.
    const auto count = [](const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    const QRgb green = qRgb(0xC0, 0xFF, 0xC0), red = qRgb(0xFF, 0xC0, 0xC0);
    EXPECT_EQ(count(shown, green) + count(shown, red), 0);
    loopEnd = 1;
    const QImage start = scene.Render(0, 100);
    if (qEnvironmentVariableIsSet("KE_INSPECT"))
        scene.Render(0, 300).copy(0, 0, 2550, 900).save("inspect_loop_mark.png");
    EXPECT_GT(count(start, green), 50);
    EXPECT_EQ(count(start, red), 0);
    loopEnd = 2;
    const QImage end = scene.Render(0, 100);
    EXPECT_EQ(count(end, red), count(start, green));
    EXPECT_EQ(count(end, green), 0);
}

// Where an image differs from another: the bounding box of the clearly
// different pixels (empty when none).
QRect Difference(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96) box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(TextCells, HyphenLinesAndBreakMarksOfLyrics) {
    scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    CLyric* lyric = Lyric(0, 0, "ab");
    scene.LayOut(100);
    LONG showBreaks = 0;
    scene.Score().SetQueryCallback([&](CScore*, COndrel*, CScoreQuery& query) -> LONG {
        return query.request == CScoreRequest::KaraokeBreaks ? showBreaks : 0;
    });
    auto render = [&](const std::string& text) {
        static_cast<FakeText*>(lyric->GetEngravedText())->m_text = text;
        const QImage page = scene.Render(0, 150);
        return page.copy(0, 0, page.width() / 2, page.height() / 4);
    };
    const QImage plain = render("ab");
    // Two or more trailing hyphens: the letters stay where they are and a
    // line of that many hyphen units follows them.
    const QRect two = Difference(plain, render("ab--"));
    const QRect four = Difference(plain, render("ab----"));
    ASSERT_FALSE(two.isEmpty());
    EXPECT_LE(two.height(), 3);
    EXPECT_EQ(four.left(), two.left());
    EXPECT_NEAR(four.width(), 2 * two.width(), 2);
    // A single hyphen is text: the syllable is centred with it, so the
    // letters move as well.
    EXPECT_LT(Difference(plain, render("ab-")).left(), two.left() - 2);
    // A break mark at either end shows only while the view shows breaks; a
    // file's CR LF leaves a paragraph and a line mark together.
    for (const char* text : {"/ab", "ab/", "ab\\/", "\\/ab"}) {
        showBreaks = 0;
        EXPECT_TRUE(Difference(plain, render(text)).isEmpty()) << text;
        showBreaks = 1;
        EXPECT_FALSE(Difference(plain, render(text)).isEmpty()) << text;
    }
}

TEST_F(TextCells, HeldSyllablesReachTheirLastNote) {
    // Measure 0: four quarters; measure 1: a quarter tied to the next, a rest,
    // a quarter; measure 2: a rest, then a quarter.
    CChord* m0[4];
    for (int i = 0; i < 4; ++i) m0[i] = scene.AddChord(0, 0, 480 * i, 0, {{67, 5}}, 0);
    CChord* tiedFrom = scene.AddChord(1, 0, 0, 0, {{67, 5}}, 0);
    CChord* tiedTo = scene.AddChord(1, 0, 480, 0, {{67, 5}}, 0);
    new CTie(scene.Head(tiedFrom, 0), tiedTo->GetFirstNoteHead());
    scene.AddRest(1, 0, 960, 0, 0);
    scene.AddChord(1, 0, 1440, 0, {{67, 5}}, 0);
    scene.AddRest(2, 0, 0, 0, 0);
    scene.AddChord(2, 0, 480, 0, {{67, 5}}, 0);
    // Verse 1 holds "ab" over two quarters; verse 2 sings again at once.
    CLyric* held = Lyric(0, 0, "ab\ncd");
    Lyric(0, 480, "\nef");
    Lyric(0, 1440, "gh");
    CLyric* tied = Lyric(1, 0, "ij");
    CLyric* beforeRest = Lyric(1, 1440, "kl");
    scene.LayOut(100);
    const LONG head = scene.ScrivelDC().Metrics().noteheadWidthLogical;
    auto x = [](CChord* chord) { return chord->GetVerticalSlice()->GetSystemX(); };
    LONG end = 0;
    ASSERT_TRUE(held->GetExtenderEnd(scene.DC(), 0, false, end));
    EXPECT_GT(end, x(m0[1]) - x(m0[0]) + head);
    EXPECT_LE(end, x(m0[2]) - x(m0[0]) + head);
    EXPECT_FALSE(held->GetExtenderEnd(scene.DC(), 1, false, end));
    // A tie alone holds no syllable unless the text marks it.
    EXPECT_FALSE(tied->GetExtenderEnd(scene.DC(), 0, false, end));
    ASSERT_TRUE(tied->GetExtenderEnd(scene.DC(), 0, true, end));
    EXPECT_EQ(end, x(tiedTo) - x(tiedFrom) + head);
    // A rest ends the stretch, even when notes follow it.
    EXPECT_FALSE(beforeRest->GetExtenderEnd(scene.DC(), 0, true, end));

    // Drawn: the line runs on under the held notes, well past where the
    // syllable's text changes; a syllable ending in one hyphen is no word's
    // end and is drawn as text alone.
    auto changed = [&](CLyric* lyric, const std::string& word) {
        auto& text = static_cast<FakeText*>(lyric->GetEngravedText())->m_text;
        text = word + "-";
        const QImage before = scene.Render(0, 150);
        text = word;
        return Difference(before, scene.Render(0, 150));
    };
    const QRect textOnly = changed(beforeRest, "kl");
    const QRect withLine = changed(held, "ab");
    ASSERT_FALSE(textOnly.isEmpty());
    EXPECT_GT(withLine.width(), textOnly.width() + 15);
}

TEST_F(TextCells, SyllablesHoldOnlyUpToTheVersesNextSyllable) {
    // Eight quarters, then a quarter and a rest: "la" on one note, "li" held
    // over two, "lo" the verse's last syllable with notes after it.
    CChord* q[8];
    for (int i = 0; i < 8; ++i) q[i] = scene.AddChord(i / 4, 0, 480 * (i % 4), 0, {{67, 5}}, 0);
    scene.AddChord(2, 0, 0, 0, {{67, 5}}, 0);
    scene.AddRest(2, 0, 480, 0, 0);
    CLyric* single = Lyric(0, 0, "la");
    CLyric* melisma = Lyric(0, 480, "li");
    CLyric* last = Lyric(0, 1440, "lo");
    scene.LayOut(100);
    auto x = [](CChord* chord) { return chord->GetVerticalSlice()->GetSystemX(); };
    const LONG head = scene.ScrivelDC().Metrics().noteheadWidthLogical;
    LONG end = 0;
    EXPECT_FALSE(single->GetExtenderEnd(scene.DC(), 0, false, end));
    ASSERT_TRUE(melisma->GetExtenderEnd(scene.DC(), 0, false, end));
    EXPECT_LE(end, x(q[3]) - x(q[1]));
    // The notes after the verse's end are nobody's: no line, not even up to the rest.
    EXPECT_FALSE(last->GetExtenderEnd(scene.DC(), 0, false, end));
    // Two hyphens mark the hold: it runs up to the rest.
    ASSERT_TRUE(last->GetExtenderEnd(scene.DC(), 0, true, end));
    EXPECT_GT(end, x(q[7]) - x(q[3]) + head);

    if (qEnvironmentVariableIsSet("KE_INSPECT")) scene.Render(0, 150).save("inspect_lyric_extenders.png");
    // Drawn: the last syllable is its text alone, as wide as one on a single note.
    auto changed = [&](CLyric* lyric, const std::string& word) {
        auto& text = static_cast<FakeText*>(lyric->GetEngravedText())->m_text;
        text = word + "-";
        const QImage before = scene.Render(0, 150);
        text = word;
        return Difference(before, scene.Render(0, 150));
    };
    const QRect alone = changed(single, "la");
    ASSERT_FALSE(alone.isEmpty());
    EXPECT_LE(changed(last, "lo").width(), alone.width() + 4);
    EXPECT_GT(changed(melisma, "li").width(), alone.width() + 15);
}

TEST_F(TextCells, VersesAndLyricsWithoutNotes) {
    CChord* chord = scene.AddChord(1, 0, 0, 0, {{67, 5}}, 0);
    CLyric* two = Lyric(1, 0, "one\ntwo");
    EXPECT_EQ(two->CountVerses(), 2);
    two->SetVerseText(nullptr, 3, "four");
    EXPECT_EQ(two->GetTextPtr(), "one\ntwo\n\nfour");
    tinyxml2::XMLDocument doc;
    CMusicXmlExportContext context(doc);
    XMLElement* note = doc.NewElement("note");
    doc.InsertEndChild(note);
    context.RegisterNode(chord->GetFirstNoteHead(), note);
    context.SetPass(13);
    two->ExportMusicXml(context);
    int count = 0;
    for (XMLElement* l = note->FirstChildElement("lyric"); l; l = l->NextSiblingElement("lyric")) ++count;
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(note->LastChildElement("lyric")->Attribute("number"), "4");
    EXPECT_FALSE(context.HasLyricWithoutNote());
    CLyric* alone = Lyric(1, 960, "la");
    alone->ExportMusicXml(context);
    EXPECT_TRUE(context.HasLyricWithoutNote());
}

TEST_F(TextCells, LyricSlotsWalkFromNoteToNote) {
    scene.AddChord(0, 0, 0, 0, {{67, 5}}, 0);
    scene.AddChord(0, 0, 960, 0, {{67, 5}}, 0);
    scene.LayOut();
    CLocation at(0, CSlice(0, 1920));
    CLyric* first = CLyric::FindLyricSlot(scene.Score(), scene.m_tracks[0], at, CLocation(2, CSlice(0, 1920)), false,
                                          true, true, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(at, CLocation(0, CSlice(0, 1920)));
    // From the first lyric on, the next note without one gets the next lyric.
    at = CLocation(0, CSlice(480, 1920));
    scene.AddChord(0, 0, 480, 0, {{69, 4}}, 0);
    CLyric* none = CLyric::FindLyricSlot(scene.Score(), scene.m_tracks[0], at, CLocation(0, CSlice(480, 1920)), false,
                                         true, true, false);
    EXPECT_EQ(none, nullptr);
}

TEST(Headings, ATitleAtTheMarginOriginKeepsTheMusicBelowIt) {
    auto layOut = [](SymbolScene& scene, LONG titleY) {
        scene.m_song.SetTitle(nullptr, "Minuet");
        scene.Engrave(0, 3);
        if (titleY != kNoTitle) {
            auto* title = new FakePageText;
            title->m_text = "<songtitle>";
            title->m_alignment = kPageTextCentred;
            title->m_y = titleY;
            scene.m_services.m_pageTexts.emplace_back(title);
        }
        // A footer measured from the bottom keeps nothing free at the top.
        auto* footer = new FakePageText;
        footer->m_text = "Page <page>";
        footer->m_fromTop = false;
        footer->m_y = 0;
        scene.m_services.m_pageTexts.emplace_back(footer);
        for (LONG m = 0; m < 3; ++m) scene.AddChord(m, 0, 0, 0, {{67, 5}}, -2);
        scene.LayOut(100);
    };
    SymbolScene plain(1, 3), inMargin(1, 3), titled(1, 3);
    layOut(plain, kNoTitle);
    layOut(inMargin, -300);
    layOut(titled, 0);
    auto system = [](SymbolScene& scene) { return scene.Page(0)->GetSystems().front(); };
    EXPECT_EQ(plain.Page(0)->GetReservedTop(), 0);
    EXPECT_EQ(inMargin.Page(0)->GetReservedTop(), 0);
    EXPECT_EQ(system(inMargin)->GetBaseline(), system(plain)->GetBaseline());
    ASSERT_GT(titled.Page(0)->GetReservedTop(), 0);
    CRect title;
    for (COndrel* t : titled.Page(0)->GetPageTexts())
        if (static_cast<CPageText*>(t)->IsFromTop()) title = t->GetAbsoluteBounds(titled.DC());
    ASSERT_FALSE(title.IsRectEmpty());
    EXPECT_GE(system(titled)->GetAbsoluteBounds(titled.DC()).top, title.bottom + 128);
}

class PageTexts : public ::testing::Test {
protected:
    SymbolScene scene{1, 2};
    CPage* pages[3] = {};
    void SetUp() override {
        for (int i = 0; i < 3; ++i) pages[i] = static_cast<CPage*>(scene.Score().AddPage(0));
        for (CPage* p : pages) p->SetContentRect(CRect(200, 300, 3000, 4000));
    }
    CPageText* Text(CPage* page, const std::string& raw) {
        auto* text = CPageText::AddPageText(*page, true, true, 10, 20);
        static_cast<FakePageText*>(text->GetEngravedPageText())->m_text = raw;
        return text;
    }
};

TEST_F(PageTexts, FieldsExpand) {
    CPageText* third = Text(pages[2], "Page <page>");
    EXPECT_EQ(third->GetDisplayText(), "Page 3");
    EXPECT_EQ(third->CountPositions(), 6);
    scene.m_song.SetFileName("C:\\Songs\\tune.ond", 0);
    CPageText* title = Text(pages[0], "<songtitle>|<filename>");
    scene.m_song.SetTitle(nullptr, "-- Song Title --");
    EXPECT_EQ(title->GetDisplayText(), scene.m_song.GetFileName(1) + "|C:/Songs/tune.ond");
    scene.m_song.SetTitle(nullptr, "Minuet");
    EXPECT_EQ(title->GetDisplayText(), "Minuet|C:/Songs/tune.ond");
    CPageText* stray = Text(pages[0], "a<b");
    EXPECT_EQ(stray->GetDisplayText(), "ab");
    CPageText* count = Text(pages[0], "<page>x");
    EXPECT_EQ(count->CountPositions(), 2);
    EXPECT_EQ(count->ExpandFields(1, 1), "x");
    EXPECT_EQ(CPageText::GetFieldTag(1), "<page>");
    EXPECT_EQ(CPageText::GetFieldTag(6), "<time>");
    EXPECT_EQ(CPageText::GetFieldTag(7), "");
}

TEST_F(PageTexts, DraggingAcrossTheMiddleChangesTheReference) {
    CPageText* text = Text(pages[0], "Title");
    auto* engraved = static_cast<FakePageText*>(text->GetEngravedPageText());
    CRect before;
    text->GetBounds(before, scene.DC(), 0, false);
    LONG changed = 0;
    const LONG dx = scene.Score().GetPageWidth() * 3 / 4;
    text->MoveBy(dx, 0, scene.DC(), changed, 0);
    EXPECT_FALSE(engraved->m_fromLeft);
    EXPECT_TRUE(engraved->m_fromTop);
    // The same place, now measured from the right margin.
    EXPECT_EQ(engraved->m_x + 3000, 200 + 10 + dx);
    text->MoveBy(0, scene.Score().GetPageHeight() * 3 / 4, scene.DC(), changed, 0);
    EXPECT_FALSE(engraved->m_fromTop);
}

}  // namespace
}  // namespace symboltest
