// songtool: the command-line road from a song or MIDI file to its description
// and to other formats. Used by the end-to-end tests and for batch work.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kHelp[] =
    "usage: songtool dump FILE\n"
    "       songtool convert IN OUT\n"
    "\n"
    "dump prints a JSON description of the song read from FILE (.mid, .kar, .rmi, .ond):\n"
    "  {\"tracks\": [{\"name\": str, \"channel\": int, \"program\": int,\n"
    "               \"notes\": [[tick, pitch, velocity, duration], ...],\n"
    "               \"lyrics\": [[tick, text], ...]}, ...],\n"
    "   \"measures\": [{\"start\": tick, \"meter\": \"4/4\"}, ...],\n"
    "   \"tempi\": [[tick, microsecondsPerQuarter], ...],\n"
    "   \"keys\": [[measureIndex, accidentals], ...]}\n"
    "Ticks are 480 per quarter note; measure indexes count from 0; accidentals are\n"
    "positive for sharps and negative for flats; the conductor track is not listed.\n"
    "\n"
    "convert reads IN and writes OUT in the format its extension names (.ond, .mid).\n"
    "On failure the exit status is 1, the error goes to standard error and no OUT is left.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kHelp, argc < 2 ? stderr : stdout);
        return argc < 2 ? 1 : 0;
    }
    std::string cmd = argv[1];
    if ((cmd == "dump" && argc == 3) || (cmd == "convert" && argc == 4)) {
        std::fprintf(stderr, "songtool: cannot read %s: no reader for this kind of file yet\n", argv[2]);
        return 1;
    }
    std::fputs(kHelp, stderr);
    return 1;
}
