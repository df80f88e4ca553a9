/*
 * Answers General MIDI name look-ups from two constant tables and scales note velocities. The
 * tables are indexed directly by program number or by key less the first drum key, so the order of
 * their entries is part of the data. The functions check their range before indexing and share no
 * changing state.
 */
#include "scrivel/foundation/GeneralMidi.h"

namespace KE {

namespace {
// Name and abbreviation, separated by ";" as the program's string table keeps them.
const char* const kPrograms[128] = {
    // clang-format off
    "Acoustic Grand Piano;Pno", "Bright Acoustic Piano;Pno", "Electric Grand Piano;E Pno", "Honky-tonk Piano;H Pno",
    "Electric Piano 1;E Pno", "Electric Piano 2;E Pno", "Harpsichord;Hpchrd", "Clavinet;Clvnt",
    "Celesta;Clsta", "Glockenspiel;Gspl", "Music Box;M Box", "Vibraphone;Vibs",
    "Marimba;Mrmba", "Xylophone;Xphn.", "Tubular Bells;Bells", "Dulcimer;Dulcmr",
    "Drawbar Organ;Orgn", "Percussive Organ;Orgn", "Rock Organ;Orgn", "Church Organ;Orgn",
    "Reed Organ;Orgn", "Accordion;Acrdn", "Harmonica;Hrmca", "Tango Accordion;Acrdn",
    "Acoustic Guitar (nylon);Gtr", "Acoustic Guitar (steel);Gtr", "Electric Guitar (jazz);Gtr",
    "Electric Guitar (clean);Gtr", "Electric Guitar (muted);Gtr", "Overdriven Guitar;Gtr",
    "Distortion Guitar;Gtr", "Guitar Harmonics;Gtr",
    "Acoustic Bass;Bass", "Electric Bass (finger);Bass", "Electric Bass (pick);Bass", "Fretless Bass;Bass",
    "Slap Bass 1;Bass", "Slap Bass 2;Bass", "Synth Bass 1;Bass", "Synth Bass 2;Bass",
    "Violin;Vln", "Viola;Vla", "Cello;Vc.", "Contrabass;Db.",
    "Tremolo Strings;Tremolo Strings", "Pizzicato Strings;Pizz. Strings", "Orchestral Harp;Hp", "Timpani;Timp.",
    "String Ensemble 1;Strngs", "String Ensemble 2;Strngs", "Synth Strings 1;Strngs", "Synth Strings 2;Strngs",
    "Choir Aahs;Choir", "Voice Oohs;Choir", "Synth Voice;Synth Voice", "Orchestra Hit;Orch. Hit",
    "Trumpet;Tpt", "Trombone;Tbn.", "Tuba;Tba", "Muted Trumpet;Tpt",
    "French Horn;F Hn", "Brass Section;Brass", "Synth Brass 1;Brass", "Synth Brass 2;Brass",
    "Soprano Sax;S Sax.", "Alto Sax;A Sax.", "Tenor Sax;T Sax.", "Baritone Sax;B Sax.",
    "Oboe;Ob.", "English Horn;E Hn.", "Bassoon;Bsn", "Clarinet;Cl.",
    "Piccolo;Picc.", "Flute;Fl.", "Recorder;Rcdr", "Pan Flute;Pan Fl.",
    "Blown Bottle;Bottle", "Shakuhachi;Shakuhachi", "Whistle;Whistle", "Ocarina;Ocarina",
    "Lead 1 (square);Square", "Lead 2 (sawtooth);Sawtooth", "Lead 3 (calliope);Calliope Lead",
    "Lead 4 (chiff);Chiff Lead", "Lead 5 (charang);Charang", "Lead 6 (voice);Voice", "Lead 7 (fifths);Fifths",
    "Lead 8 (bass + lead);Bass + Lead",
    "Pad 1 (new age);New Age", "Pad 2 (warm);Warm", "Pad 3 (polysynth);PolySynth", "Pad 4 (choir);Choir",
    "Pad 5 (bowed);Bowed", "Pad 6 (metallic);Metallic", "Pad 7 (halo);Halo", "Pad 8 (sweep);Sweep",
    "FX 1 (rain);Rain", "FX 2 (soundtrack);Soundtrack", "FX 3 (crystal);Cyrstal", "FX 4 (atmosphere);Atmosphere",
    "FX 5 (brightness);Brightness", "FX 6 (goblins);Goblins", "FX 7 (echoes);Echoes", "FX 8 (sci-fi);Sci-fi",
    "Sitar;Sitar", "Banjo;Banjo", "Shamisen;Shamisen", "Koto;Koto",
    "Kalimba;Kalimba", "Bag pipe;Bagpipe", "Fiddle;Fiddle", "Shanai;Shanai",
    "Tinkle Bell;Tinkle Bell", "Agogo;Agogo", "Steel Drums;Steel Drum", "Woodblock;Woodblock",
    "Taiko Drum;Taiko Drum", "Melodic Tom;Tom", "Synth Drum;Synth Drum", "Reverse Cymbal;Reverse Cymbal",
    "Guitar Fret Noise;Guitar Fret Noise", "Breath Noise;Breath", "Seashore;Seashore", "Bird Tweet;Bird Tweet",
    "Telephone Ring;Telephone", "Helicopter;Helicopter", "Applause;Applause", "Gunshot;Gunshot",
    // clang-format on
};

// Both bounds are included, giving 81 - 35 + 1 = 47 names. Change a bound and the table together:
// a surplus name does not compile, but a short table is filled up with null pointers, which
// GetGMDrumName would turn into a string.
constexpr int kFirstDrum = 35;
constexpr int kLastDrum = 81;
const char* const kDrums[kLastDrum - kFirstDrum + 1] = {
    "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
    "Low Floor Tom", "Closed Hi Hat", "High Floor Tom", "Pedal Hi Hat", "Low Tom", "Open Hi Hat",
    "Low Mid Tom", "Hi Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal",
    "Ride Bell", "Tambourine", "Splash Cymbal", "Cowbell", "Splash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2", "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga",
    "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa", "Maracas",
    "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block",
    "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle",
};
}  // namespace

// Programs count from 0, so 40 gives "Violin" and "Vln". Outside the range both strings are
// emptied, so the caller does not keep names from an earlier call.
bool GetGMProgramNames(int program, std::string& name, std::string& abbreviation) {
    if (program < 0 || program > 127) {
        name.clear();
        abbreviation.clear();
        return false;
    }
    const std::string text = kPrograms[program];
    const size_t semi = text.find(';');
    // Splits at the first semicolon; a text without one serves as both name and abbreviation.
    if (semi == std::string::npos) {
        name = abbreviation = text;
    } else {
        name = text.substr(0, semi);
        abbreviation = text.substr(semi + 1);
    }
    return true;
}

// The high key is itself a valid drum, so a loop over the range must include it.
void GetGMDrumNoteRange(int& low, int& high) {
    low = kFirstDrum;
    high = kLastDrum;
}

// Key 38 reads entry 38 - 35 = 3, "Acoustic Snare".
std::string GetGMDrumName(int key) {
    if (key < kFirstDrum || key > kLastDrum) return " ";
    return kDrums[key - kFirstDrum];
}

int ScaleVelocity(int v, int c) {
    int r = v;
    // Above 50 the distance to 127 shrinks: velocity 100 at control 75 gives 127 - 27 x 25 / 50 =
    // 127 - 13 = 114, and control 100 gives 127. Below 50 the velocity itself shrinks: 100 at
    // control 25 gives 50, and control 0 gives 0. At exactly 50 neither branch runs.
    if (c > 50)
        r = 127 - (127 - v) * (100 - c) / 50;
    else if (c < 50)
        r = v * c / 50;
    // With a velocity of 0..127 and a control of 0..100 the result is already in range; the clamp
    // acts on other input. Velocity 100 at control 150 would give 154 and is cut to 127.
    return r < 0 ? 0 : (r > 127 ? 127 : r);
}

}  // namespace KE
