/*
 * Makes the song data that tests load, damage and compare: live songs built through the song's own
 * methods, and raw records written field by field for a chosen file version. WriteSongRecord hands
 * a record to a fresh CRecordWriter, whose Write emits the fields in file order; an object gets an
 * index when first written and later mentions refer to it, so the order of writing matters.
 * MakeFullSong starts from MakeSmallSong and relies on the order of its tracks and parts.
 * FindPasses goes the other way, from finished bytes to the places of the later passes.
 */
#include "SongFileTestSupport.h"

#include "scrivel/events/EventPassThrough.h"
#include "scrivel/events/EventStream.h"
#include "scrivel/events/EventSysEx.h"
#include "scrivel/events/NamedSysEx.h"
#include "scrivel/events/NamedSysExList.h"
#include "scrivel/foundation/FontDescription.h"
#include "scrivel/foundation/SongFontManager.h"
#include "scrivel/song/Conductor.h"
#include "scrivel/song/ConductorMeasure.h"
#include "scrivel/song/ListStaffArrangement.h"
#include "scrivel/song/StaffArrangement.h"
#include "scrivel/song/StaffDescription.h"
#include "scrivel/song/Track.h"
#include "scrivel/song/TrackList.h"
#include "scrivel/song/TrackMeasure.h"
#include "scrivel/song/TrackMeasureZone.h"

namespace KE::songfile_test {

namespace {

const Bytes kMarker = {0xFF, 0x7F, 0xEF, 0xEF, 0xEF, 0xEF};
// In file order, with gaps: 605, 608 and 612 do not occur. CRecordWriter::passes keeps the same
// list, and the two have to change together.
const int kLaterPasses[] = {602, 603, 604, 606, 607, 609, 610, 611, 613, 614, 615, 616, 617};

bool At(const Bytes& file, size_t pos, const Bytes& what) {
    if (pos + what.size() > file.size()) return false;
    return std::equal(what.begin(), what.end(), file.begin() + std::ptrdiff_t(pos));
}

// Low byte first: 602 is 0x025A and gives 5A 02.
Bytes Tag(int pass) { return {std::uint8_t(pass & 0xFF), std::uint8_t(pass >> 8)}; }

}  // namespace

// Gives the places of all thirteen passes or nothing: an unknown start, a missing tag or bytes
// after the last marker lead to an empty result. The body of a pass lies between its tag and the
// recorded marker.
std::vector<SPassPlace> FindPasses(const Bytes& file) {
    // Passes 602 to 606 are each the tag and the marker alone: that run
    // marks where the later passes begin.
    Bytes start;
    for (int pass : {602, 603, 604, 606}) {
        Bytes tag = Tag(pass);
        start.insert(start.end(), tag.begin(), tag.end());
        start.insert(start.end(), kMarker.begin(), kMarker.end());
    }
    size_t pos = 0;
    while (pos < file.size() && !At(file, pos, start)) ++pos;
    if (pos >= file.size()) return {};
    std::vector<SPassPlace> out;
    const size_t n = std::size(kLaterPasses);
    for (size_t i = 0; i < n; ++i) {
        const int pass = kLaterPasses[i];
        if (!At(file, pos, Tag(pass))) return {};
        // The marker that the next pass's tag follows (the file's end after the last).
        size_t m = pos + 2;
        // The search starts right behind the tag, so an empty pass is found at once. Marker bytes
        // inside a body are passed over unless the next expected tag, or for pass 617 the file's
        // end, comes directly after them.
        for (;; ++m) {
            if (m + kMarker.size() > file.size()) return {};
            if (!At(file, m, kMarker)) continue;
            const size_t after = m + kMarker.size();
            if (i + 1 < n ? At(file, after, Tag(kLaterPasses[i + 1])) : after == file.size()) break;
        }
        out.push_back({pass, pos, m});
        pos = m + kMarker.size();
    }
    return out;
}

namespace {

// Writes one record for one version. An index of 0 means none or not written yet, and an index
// once set turns later mentions into references, so a writer serves for a single call of Write.
// Version tests decide which fields appear and whether they stand in the song or in its parts.
class CRecordWriter {
public:
    explicit CRecordWriter(const SSongRecord& r) : r(r), v(r.version) {}

    Bytes Write() {
        song = b.Object("CSong", v);
        if (v >= 600) b.Word(r.lastPass);
        if (v >= 514) b.Word(0x1234);
        trackList();
        if (r.damage == EDamage::songInTrackList || r.damage == EDamage::hugeTrackCount) return b.bytes;
        // The current part comes ahead of the part list, so it is normally written in full here
        // and only referred to there. Versions 414 to 459 have no list and hold this one part at
        // most.
        if (v >= 414) {
            if (r.damage == EDamage::currentPartOutside)
                extraPart();
            else if (r.currentPart >= 0)
                part(size_t(r.currentPart));
            else
                b.Null();
        }
        if (v >= 460) partList();
        if (r.damage == EDamage::pageTexts)
            b.Ref(song);
        else
            b.Null();
        fontTable();
        // Up to version 461 units, margins and odd are the song's; from 462 partRecord writes them
        // for each part.
        if (v < 462) {
            b.Word(r.units);
            for (int m : r.margins) b.Word(m);
            b.Byte(r.odd);
        }
        b.Byte(1).Word(5);
        if (v >= 465) b.Word(r.firstMeasureNumber);
        if (v >= 471) b.Byte(0);
        // Versions 468 to 483 keep the gaps here, staffGap first; from 484 they are in the part,
        // where systemGap comes first.
        if (v >= 468 && v < 484) b.Word(r.staffGap).Word(r.systemGap);
        if (v < 488) b.Byte(r.showTransposed);
        if (v >= 421 && v < 444) b.Long(-1).Long(-1);
        if (v >= 432) b.Byte(r.hideNames);
        if (v >= 452 && v < 467) b.Byte(0xEE);
        if (v >= 409)
            for (int m : r.modes) b.Word(m);
        b.Byte(1);
        if (v >= 413) b.Word(2);
        if (v >= 415) b.Byte(100);
        if (v >= 415 && v <= 432) b.Raw(Bytes(208, 0xAB));
        if (v >= 434)
            for (int i = 0; i < 13; ++i) b.Long(i);
        if (v >= 417)
            for (int i = 0; i < 5; ++i) b.Word(i);
        if (v >= 418) {
            b.Byte(1).Byte(1).Word(r.pickupMeasures).Word(0).Word(1);
            if (v >= 438) b.Byte(0);
            if (v >= 439) b.Byte(0);
            if (v >= 496) b.Word(3);
        }
        if (v >= 419) b.Str(r.title);
        if (v >= 423) b.Byte(0);
        if (v >= 426 && v < 484) b.Word(r.spacing);
        if (v >= 428 && v < 462) b.Byte(r.portrait);
        if (v >= 430) b.Str(r.copyright);
        if (v >= 470) b.Str("composer").Str("arranger").Str("lyricist").Str("copyist").Str("other");
        if (v >= 437) b.Word(30).Word(200);
        // Paper moves to the part only at 463, so a version 462 record has it in neither place.
        if (v >= 441 && v < 462) b.Word(r.paper);
        if (v >= 505) {
            b.Raw(Bytes(11, 1));
            if (v >= 507) b.Byte(1);
            if (v >= 511) b.Byte(1).Byte(1);
            b.Raw(Bytes(128, 1));
        }
        // The damaged list is written whatever the version: one entry, which is null. An undamaged
        // record from 506 on has a null in place of the list.
        if (r.damage == EDamage::sysexListHole || r.damage == EDamage::sysexListHoleCut) {
            b.Object("CNamedSysExList", v);
            b.Word(1).Null();
            if (r.damage == EDamage::sysexListHoleCut) return b.bytes;
        } else if (v >= 506) {
            b.Null();
        }
        if (v >= 510) b.Byte(1);
        if (v >= 600) passes();
        return b.bytes;
    }

private:
    void trackList() {
        list = b.Object("CTrackList", v);
        if (r.damage == EDamage::hugeTrackCount) {
            b.Word(0xFFFF).Long(0x7FFFFFFF);
            return;
        }
        // The count covers the additional entry too, so the repeated track or second conductor is
        // read as part of the list: two tracks give a count of 3.
        const bool extra = r.damage == EDamage::trackTwice || r.damage == EDamage::secondConductor;
        b.Word(int(r.tracks.size() + (extra ? 1 : 0)));
        for (size_t i = 0; i < r.tracks.size(); ++i)
            tracks.push_back(track(r.tracks[i], i == 0 && r.damage != EDamage::trackFirst));
        if (r.damage == EDamage::trackTwice) b.Ref(tracks.back());
        if (r.damage == EDamage::secondConductor) track(STrackRecord{"again"}, true);
        if (r.damage == EDamage::songInTrackList)
            b.Object("CSong", v);  // the reader refuses it before reading it
        else
            b.Ref(song);
    }

    // The index is taken before the fields are written, because the event stream and the measure
    // array inside the track refer back to it. The measure array is written empty.
    int track(const STrackRecord& t, bool conductor) {
        const int self = b.Object(conductor ? "CConductor" : "CTrack", v);
        if (v >= 209) b.Byte(conductor ? 1 : 0);
        // The track has a hidden flag only in versions 431 to 456; before and after that, staff()
        // writes one of its own.
        if (v >= 431 && v <= 456) b.Byte(t.oldHiddenFlag);
        if (v >= 402) b.Byte(1);
        b.Str("").Word(0).Word(t.program).Word(t.transposition).Str(t.name).Str(t.name.substr(0, 3));
        if (v >= 504) b.Str("");
        b.Byte(0).Word(t.channel);
        if (v >= 502) b.Word(16).Word(16);
        b.Word(conductor ? 0 : 5);
        b.Object("CEventStream", v);
        // A stray track: the stream names a new track of its own as its owner.
        if (r.damage == EDamage::strayTrack && !conductor && !strayWritten) {
            // Set before the nested call, which comes through this same branch; otherwise each
            // stray track would write another without end.
            strayWritten = true;
            track(STrackRecord{"stray"}, false);
        } else {
            b.Ref(self);
        }
        b.Null().Null().Long(0);
        b.Ref(list);
        b.Object(conductor ? "CConductorMeasureArray" : "CTrackMeasureArray", v);
        b.Word(0).Ref(self);
        if (v >= 422) b.Byte(0);
        if (v >= 503) b.Byte(0);
        if (v >= 454) b.Byte(t.drumKey);
        if (v >= 455) b.Word(220).Byte(1);
        if (v >= 480 && v <= 484) b.Byte(0);
        return self;
    }

    void staff(const SStaffRecord& st, int owner) {
        b.Object("CStaffDescription", v);
        b.Ref(owner);
        if (r.damage == EDamage::staffOfStrayTrack)
            track(STrackRecord{"stray"}, false);
        else
            b.Ref(tracks.at(size_t(st.track)));
        b.Word(0).Word(64).Word(640).Word(192).Byte(1).Byte(0);
        if (v < 431) b.Byte(st.hidden);
        if (v < 486) b.Byte(0);
        if (v >= 427) b.Byte(0).Byte(0);
        if (v >= 457) b.Byte(st.hidden);
        if (v >= 479) b.Byte(0);
        if (v >= 485) b.Byte(st.pitchNames);
        if (v >= 500) b.Byte(st.courtesy);
        if (v >= 489) b.Byte(0);
        if (v >= 512) b.Byte(0);
    }

    // otherOwner matters only for the staffOfOtherPart damage; when it is 0, as for the first part
    // written, the staves keep their own part as owner.
    int partRecord(const SPartRecord& p, int otherOwner) {
        const int self = b.Object("CStaffArrangement", v);
        const int outer = writing;
        // fontTable needs the index of the part around it when the table is embedded, so it is set
        // for the time of this call and put back at the end.
        writing = self;
        b.Word(int(p.staves.size()));
        for (const SStaffRecord& st : p.staves)
            staff(st, r.damage == EDamage::staffOfOtherPart && otherOwner ? otherOwner : self);
        b.Byte(1).Byte(0).Word(0).Word(192).Str(p.name);
        if (v >= 462) {
            b.Word(p.units);
            for (int m : p.margins) b.Word(m);
            b.Byte(p.odd);
        }
        if (v >= 465) b.Word(p.firstPage);
        if (v >= 462) b.Byte(p.portrait);
        if (v >= 463) b.Word(p.paper);
        if (v >= 488) b.Byte(p.showTransposed);
        if (v >= 490) b.Byte(p.askAboutNewStaves);
        if (v >= 491) {
            b.Byte(p.hideNames);
            if (v >= 517) b.Byte(0);
            if (v >= 515) b.Long(0);
            for (int m : p.modes) b.Word(m);
        }
        if (v >= 464) {
            // The first version with each of the eight flags; 0 means from the start of this block
            // at 464. Version 500 writes six bytes: the first four and those of 474 and 494.
            const int since[8] = {0, 0, 0, 0, 474, 494, 512, 523};
            for (int i = 0; i < 8; ++i)
                if (v >= since[i]) b.Byte(p.hidden[i]);
        }
        // In versions 484 to 491 the first part written contains the font table; later parts and
        // the song then refer to it.
        if (v >= 484 && v < 492) fontTable();
        if (v >= 484) {
            b.Word(p.baseFont).Word(p.spacing).Word(p.systemGap).Word(p.staffGap);
            // Slots 0 to 17, or 0 to 18 from version 513. Slot 19 is written by passes(), in pass
            // 609.
            const int stored = v >= 513 ? 19 : 18;
            for (int i = 0; i < stored; ++i) b.Long(p.fontSlots[i]);
        }
        if (v >= 524) b.Byte(p.frozen);
        writing = outer;
        return self;
    }

    // Writes a part in full the first time and a reference after that, so the current part, the
    // list's ends and its entries can name it without regard to which comes first.
    int part(size_t i) {
        auto it = partIndex.find(i);
        if (it != partIndex.end()) {
            b.Ref(it->second);
            return it->second;
        }
        const int other = partIndex.empty() ? 0 : partIndex.begin()->second;
        partIndex[i] = 0;  // being written: its staves refer back to it
        const int self = partRecord(r.parts[i], other);
        partIndex[i] = self;
        return self;
    }

    void extraPart() {
        SPartRecord outside;
        outside.name = "outside";
        partRecord(outside, 0);
    }

    // The list is a count, its first and last part, then the parts in order. With two parts, of
    // which the first is current, that gives 2, a reference, the second part in full, and two
    // references.
    void partList() {
        const size_t n = r.parts.size();
        b.Word(int(n + (r.damage == EDamage::partTwice ? 1 : 0)));
        if (n == 0) {
            b.Null().Null();
            return;
        }
        part(r.damage == EDamage::partListEnds && n > 1 ? 1 : 0);
        part(n - 1);
        for (size_t i = 0; i < n; ++i) part(i);
        if (r.damage == EDamage::partTwice) part(0);
    }

    void description(const std::string& face) {
        b.Byte(0).Byte(0).Byte(0).Byte(0).Word(34).Str(face).Word(v >= 509 ? 100 : 10).Word(400).Byte(0);
    }

    // The song has one table, so only the first call writes it. From 484 it holds a list of font
    // objects; before that the list count is 0 and a fixed number of descriptions follows.
    void fontTable() {
        if (fontTableIndex) {
            b.Ref(fontTableIndex);
            return;
        }
        fontTableIndex = b.Object("CSongFontManager", v);
        if (v >= 484) {
            b.Word(int(r.fonts.size()));
            for (const std::string& face : r.fonts) {
                b.Object("CSongFont", v);
                description(face);
            }
        } else {
            b.Word(0);
        }
        if (r.damage == EDamage::fontTableOfOtherSong)
            b.Object("CSong", v);
        else
            b.Ref(song);
        if (v >= 484 && v <= 492) {
            // The part being read when the table is embedded in it, else the current part.
            int current = writing;
            if (!current && r.currentPart >= 0 && partIndex.count(size_t(r.currentPart)))
                current = partIndex[size_t(r.currentPart)];
            if (current)
                b.Ref(current);
            else
                b.Null();
        } else if (v < 484) {
            b.Word(0);  // the default font
            // From 451 on there are 18 descriptions. Version 420 has 14 + 2 = 16, versions 407 to
            // 409 have 13, older ones 12.
            int stored = 14;
            if (v >= 410) {
                for (int since : {416, 420, 450, 451}) stored += v >= since ? 1 : 0;
            } else {
                stored = 12 + (v >= 407 ? 1 : 0);
            }
            for (int i = 0; i < stored; ++i) description(i % 2 ? "Times" : "Arial");
        }
    }

    void passes() {
        static const int kPasses[] = {602, 603, 604, 606, 607, 609, 610, 611, 613, 614, 615, 616, 617};
        for (int p : kPasses) {
            if (p > r.lastPass) break;
            b.Word(p);
            // Only records ending at 609 or earlier fill pass 606. The first staff of each part
            // has a long behind the word 0x7FFF, the others a plain word. With a higher lastPass
            // the pass is empty, as FindPasses requires.
            if (p == 606 && r.lastPass <= 609) {
                for (const SPartRecord& pr : r.parts)
                    for (size_t i = 0; i < pr.staves.size(); ++i) {
                        if (i == 0)
                            b.Word(0x7FFF).Long(0x01020304);
                        else
                            b.Word(r.pass606Words);
                        b.Byte(9);
                    }
            }
            if (p == 609)
                for (const SPartRecord& pr : r.parts) b.Word(pr.fontSlots[19]);
            if (p == 613) b.Word(r.pass613);
            if (p == 614)
                for (const STrackRecord& t : r.tracks) b.Word(t.accompaniment).Str(t.accompaniment ? "tag" : "");
            if (p == 615)
                for (const SPartRecord& pr : r.parts) b.Byte(pr.accompaniment);
            b.PassEnd();
        }
    }

    const SSongRecord& r;
    const int v;
    Builder b;
    int song = 0, list = 0, fontTableIndex = 0, writing = 0;
    bool strayWritten = false;
    std::vector<int> tracks;
    std::map<size_t, int> partIndex;
};

}  // namespace

Bytes WriteSongRecord(const SSongRecord& record) { return CRecordWriter(record).Write(); }

// The tracks are conductor, piano and bass, in that order, and the score comes first among the
// parts. MakeFullSong walks both in this order, so a change here moves what it edits.
std::unique_ptr<CSong> MakeSmallSong() {
    auto song = std::make_unique<CSong>(nullptr, nullptr, nullptr, 1);
    song->SetUndoEnabled(0);
    CConductor* conductor = song->GetConductor();
    const CMeterDef meter(4, 4);
    conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 4, FinalBarline::MovesToEnd);
    CStaffArrangement* first = song->GetCurrentStaffArrangement();
    first->AddStaffDescription(nullptr, conductor, Placement::After, nullptr);
    CTrack* piano = conductor->CreateTrack(nullptr, /*addToPart=*/true, Placement::After, conductor);
    piano->SetName(nullptr, "Piano");
    piano->SetShortName(nullptr, "Pno.");
    piano->SetMidiChannel(nullptr, 0);
    CTrack* bass = conductor->CreateTrack(nullptr, /*addToPart=*/true, Placement::After, piano);
    bass->SetName(nullptr, "Bass");
    bass->SetMidiChannel(nullptr, 1);
    bass->SetInstrumentSound(nullptr, 0, 33, /*updateEvents=*/false);
    bass->SetTransposition(nullptr, -12);
    for (int i = 0; i < 16; ++i) {
        // Piano notes start every 480 ticks and last 400; the sixteenth runs from 7200 to 7600. A
        // bass note of 1800 ticks ends before the next one, 1920 ticks after its start.
        piano->CreateNoteOnOffEvents(nullptr, i * 480, 60 + i % 12, 80 + i, i * 480 + 400, 64);
        if (i % 4 == 0) bass->CreateNoteOnOffEvents(nullptr, i * 480, 36 + i / 4, 90, i * 480 + 1800, 64);
    }
    first->SetName(nullptr, "Score", /*unique=*/false);
    song->GetPartList()->CreatePartPerTrack(nullptr, song.get(), first, /*onlySounding=*/false);
    song->SetTitle(nullptr, "A small song");
    song->SetCopyright(nullptr, "(c) nobody");
    return song;
}

std::unique_ptr<CSong> MakeFullSong() {
    auto song = MakeSmallSong();
    CConductor* conductor = song->GetConductor();
    const CMeterDef meter(3, 4);
    conductor->AddMeasures(nullptr, meter, meter.GetDefaultBeatGrouping(), 8, FinalBarline::MovesToEnd);
    CTrackList* tracks = song->GetTrackList();
    POSITION pos = nullptr;
    tracks->GetFirstTrack(pos);
    CTrack* piano = tracks->GetNextTrack(pos);
    CTrack* bass = tracks->GetNextTrack(pos);
    // The measures are fetched below with CreateMissing::No and used without a null check, so they
    // have to exist first; the highest index used on these tracks is 3.
    piano->EnsureMeasureCount(nullptr, 8);
    bass->EnsureMeasureCount(nullptr, 8);

    // Repeats with a first and a second ending.
    conductor->SetRepeatStartAt(1, true, /*recompile=*/false);
    conductor->SetEndingAt(2, 1, 1, /*openFlag=*/false, /*recompile=*/false);
    conductor->SetRepeatEndAt(2, true, /*recompile=*/false);
    conductor->SetEndingAt(3, 2, 1, /*openFlag=*/false, /*recompile=*/true);

    // A triplet in the piano's second measure and a mid-measure clef in the bass.
    piano->GetMeasure(1, nullptr, CreateMissing::No)
        ->ClipTupletZones(nullptr, kVoiceSingle, 3, CSlice::FromTicks(960), CSlice::FromTicks(1440),
                          /*makeSlices=*/false, /*fitAllNotes=*/false);
    bass->GetMeasure(2, nullptr, CreateMissing::No)->SetMidMeasureClef(CSlice::FromTicks(960), 1377);

    // Breaks and spacing of two parts; the second part's breaks are frozen.
    CStaffArrangement* score = song->GetPartList()->GetHead();
    CStaffArrangement* pianoPart = score->GetNext();
    conductor->GetMeasureAt(4)->SetSystemBreak(nullptr, score, true, /*frozen=*/false);
    conductor->GetMeasureAt(6)->SetPageBreak(nullptr, score, true, /*frozen=*/false);
    conductor->GetMeasureAt(2)->SetSpacingPercent(nullptr, score, 140);
    conductor->GetMeasureAt(5)->SetSystemBreak(nullptr, pianoPart, true, /*frozen=*/true);
    pianoPart->SetBreaksFrozen(nullptr, true);
    piano->GetMeasure(3, nullptr, CreateMissing::No)->SetLayoutItemValue(nullptr, score, 24);

    // A font of the score's chord names, a page set-up, hidden types.
    CFontDescription chords(nullptr, 34, "Arial", 120, 700, 1);
    song->GetFontManager()->SetFont(nullptr, score, 14, chords);
    int margins[6] = {1000, 800, 600, 500, 500, 100};
    pianoPart->SetMargins(nullptr, 1, margins, 0);
    pianoPart->SetPaperSize(nullptr, 9);
    CHideTypesOfObjects hidden;
    hidden.m_HideChordNames = 1;
    hidden.m_RevealHiddenLyrics = 1;
    pianoPart->SetHiddenObjectTypes(nullptr, hidden);

    // Pass-through data of the longest length the file keeps, and a named SysEx batch.
    std::vector<BYTE> longest(size_t(kMaxPassThroughLength), 0x5A);
    new CEventPassThrough(nullptr, conductor->GetEventStream(), 960, 0x7F, kMaxPassThroughLength, longest.data(), true);
    CNamedSysEx* batch = song->GetNamedSysExList()->AddNew(nullptr);
    batch->SetName(nullptr, "Reset", song.get());
    auto* sysex = new CEventSysEx(nullptr, piano->GetEventStream(), 0, false);
    sysex->SetBatch(nullptr, batch);

    // The fields of the later passes.
    bass->SetAccompanimentPartNumber(nullptr, 3);
    bass->SetAccompanimentPartTag(nullptr, "Bass line");
    pianoPart->SetAccompanimentPart(nullptr, true);
    conductor->GetMeasureAt(0)->SetAccompanimentSection(nullptr, 2);
    score->SetFontSlot(19, 0);
    return song;
}

}  // namespace KE::songfile_test
