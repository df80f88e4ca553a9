// node bench/verovio_svg.mjs FILE.xml [OUTDIR]
// The comparison for songtool's SVG pages: Verovio (the npm package that
// scripts/setup.sh installs for the MusicXML tests) loads a MusicXML file and
// writes every page as SVG. Prints one line of JSON: the pages, their bytes
// and the milliseconds of loading and of drawing, the toolkit's start left
// out. With OUTDIR the pages are written there as page-N.svg.
import fs from 'node:fs';
import path from 'node:path';

const verovio = new URL('../tests/musicxml/verovio/node_modules/verovio/dist/', import.meta.url);
const { default: createVerovioModule } = await import(new URL('verovio-module.mjs', verovio));
const { VerovioToolkit } = await import(new URL('verovio.mjs', verovio));

if (process.argv.length < 3) {
    console.error('usage: node verovio_svg.mjs FILE.xml [OUTDIR]');
    process.exit(2);
}
const data = fs.readFileSync(process.argv[2], 'utf8');
const outDir = process.argv[3];
const tk = new VerovioToolkit(await createVerovioModule());
// Letter paper, as songtool's pages.
tk.setOptions({ pageWidth: 2159, pageHeight: 2794 });

const t0 = performance.now();
if (!tk.loadData(data)) {
    console.error('verovio refused the file');
    process.exit(1);
}
const t1 = performance.now();
const pages = tk.getPageCount();
let bytes = 0;
for (let p = 1; p <= pages; ++p) {
    const svg = tk.renderToSVG(p);
    bytes += Buffer.byteLength(svg);
    if (outDir) fs.writeFileSync(path.join(outDir, `page-${p}.svg`), svg);
}
const t2 = performance.now();
console.log(JSON.stringify({ pages, bytes, loadMs: +(t1 - t0).toFixed(1), drawMs: +(t2 - t1).toFixed(1) }));
