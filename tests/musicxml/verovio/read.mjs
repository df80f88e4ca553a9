// node read.mjs FILE.xml
// Loads a MusicXML file with the Verovio toolkit and prints what it read as
// one line of JSON: the toolkit's version, the errors and warnings it logged,
// and every note as {staff, measure, start, length, pitch} or, for an
// unpitched note, {staff, measure, start, length, loc}. Staves count from 1
// over all parts in score order and measures from 0; start (from the
// measure's start) and length are in quarter notes as the toolkit's time map
// counts them; pitch is the MIDI key it would play and loc the staff step
// (0 the bottom line) it draws an unpitched note on. Grace notes are left
// out, as they take no time. Exits 1 when the toolkit refuses the file, 2 on
// bad use.
import fs from 'node:fs';
import createVerovioModule from 'verovio/wasm';
import { VerovioToolkit, enableLogToBuffer, enableLog, LOG_WARNING } from 'verovio/esm';

if (process.argv.length !== 3) {
    console.error('usage: node read.mjs FILE.xml');
    process.exit(2);
}
const data = fs.readFileSync(process.argv[2], 'utf8');
const VerovioModule = await createVerovioModule();
enableLogToBuffer(1, VerovioModule);
enableLog(LOG_WARNING, VerovioModule);
const tk = new VerovioToolkit(VerovioModule);

// The toolkit empties its log at each call: collect it after every one.
const log = [];
const logged = (value) => {
    log.push(...tk.getLog().split('\n').filter((line) => line.trim()));
    return value;
};

const loaded = logged(tk.loadData(data));
const result = { version: tk.getVersion(), loaded: Boolean(loaded), errors: [], warnings: [], notes: [] };
if (loaded) {
    const starts = new Map();
    const ends = new Map();
    const measureStarts = new Map();
    for (const entry of logged(tk.renderToTimemap({ includeMeasures: true, includeRests: false }))) {
        if (entry.measureOn) measureStarts.set(entry.measureOn, entry.qstamp);
        for (const id of entry.on || []) starts.set(id, entry.qstamp);
        for (const id of entry.off || []) ends.set(id, entry.qstamp);
    }
    // Measure, staff, grace and drawn place of each note from the MEI the
    // toolkit made.
    const notes = new Map();
    let staff = -1;
    let measure = -1;
    let measureStart = 0;
    // A grace chord carries the grace attribute itself, not its notes.
    let graceChord = false;
    for (const m of logged(tk.getMEI({})).matchAll(/<measure\b[^>]*>|<staff\b[^>]*>|<chord\b[^>]*>|<\/chord>|<note\b[^>]*>/g)) {
        const attr = (name) => m[0].match(new RegExp(`\\s${name}="([^"]*)"`))?.[1];
        if (m[0].startsWith('<chord')) {
            graceChord = attr('grace') !== undefined;
        } else if (m[0] === '</chord>') {
            graceChord = false;
        } else if (m[0].startsWith('<measure')) {
            ++measure;
            measureStart = measureStarts.get(attr('xml:id')) ?? NaN;
        } else if (m[0].startsWith('<staff')) {
            staff = Number(attr('n'));
        } else {
            notes.set(attr('xml:id'), {
                staff, measure, measureStart, grace: graceChord || attr('grace') !== undefined, pname: attr('pname'), loc: attr('loc'),
            });
        }
    }
    for (const [id, start] of starts) {
        const note = notes.get(id) ?? { staff: -1, measure: -1, measureStart: NaN };
        if (note.grace) continue;
        const heard = { staff: note.staff, measure: note.measure, start: start - note.measureStart, length: (ends.get(id) ?? start) - start };
        if (note.pname === undefined && note.loc !== undefined) heard.loc = Number(note.loc);
        else heard.pitch = logged(tk.getMIDIValuesForElement(id)).pitch;
        result.notes.push(heard);
    }
}
for (const line of log) (/^\[Error\]/.test(line) ? result.errors : result.warnings).push(line);
console.log(JSON.stringify(result));
// Not process.exit(): into a pipe it would cut a large score's line short.
process.exitCode = loaded ? 0 : 1;
