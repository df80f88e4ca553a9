// node read.mjs FILE.xml
// Loads a MusicXML file with the Verovio toolkit and prints what it read as
// one line of JSON: the toolkit's version, the errors and warnings it logged,
// and every note as {staff, start, length, pitch} or, for an unpitched note,
// {staff, start, length, loc}. Staves count from 1 over all parts in score
// order; start and length are in quarter notes as the toolkit's time map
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
    for (const entry of logged(tk.renderToTimemap({ includeMeasures: false, includeRests: false }))) {
        for (const id of entry.on || []) starts.set(id, entry.qstamp);
        for (const id of entry.off || []) ends.set(id, entry.qstamp);
    }
    // Staff, grace and drawn place of each note from the MEI the toolkit made.
    const notes = new Map();
    let staff = -1;
    for (const m of logged(tk.getMEI({})).matchAll(/<staff\b[^>]*\bn="(\d+)"|<note\b[^>]*>/g)) {
        if (m[1] !== undefined) {
            staff = Number(m[1]);
            continue;
        }
        const attr = (name) => m[0].match(new RegExp(`\\s${name}="([^"]*)"`))?.[1];
        notes.set(attr('xml:id'), { staff, grace: attr('grace') !== undefined, pname: attr('pname'), loc: attr('loc') });
    }
    for (const [id, start] of starts) {
        const note = notes.get(id) ?? { staff: -1 };
        if (note.grace) continue;
        const heard = { staff: note.staff, start, length: (ends.get(id) ?? start) - start };
        if (note.pname === undefined && note.loc !== undefined) heard.loc = Number(note.loc);
        else heard.pitch = logged(tk.getMIDIValuesForElement(id)).pitch;
        result.notes.push(heard);
    }
}
for (const line of log) (/^\[Error\]/.test(line) ? result.errors : result.warnings).push(line);
console.log(JSON.stringify(result));
process.exit(loaded ? 0 : 1);
