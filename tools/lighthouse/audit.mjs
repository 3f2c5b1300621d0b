// The pages as an auditor reads them: Lighthouse (this folder's npm
// package, from its lock file) driving Debian's Chromium, headless, on the
// built folder served on 127.0.0.1.
//   node tools/lighthouse/audit.mjs SITE_DIR [PAGE...]
// audits each page (by default the index and every game's page) with the
// phone preset (Lighthouse's default) and the desktop one, and prints a
// table of the four scores and the layout shift, then every audit that
// lowered accessibility or best practices. The performance score is
// timing, and depends on the machine's load: give the load with it.
// audit() is also what tests/web/lighthouse.mjs asserts on.
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const LIGHTHOUSE = fileURLToPath(new URL('node_modules/lighthouse/cli/index.js', import.meta.url));
export const PRESETS = ['mobile', 'desktop'];
// The categories, as Lighthouse names them, in the table's order.
const CATEGORIES = ['accessibility', 'best-practices', 'performance', 'seo'];
// A run never takes this long unless the browser hangs.
const RUN_LIMIT_MS = 120000;

// One Lighthouse run of `url` with `preset`: { scores: {category: 0..100},
// cls, lowered: [[category, audit id, title, what it found]] }.
export async function audit(url, preset) {
  const dir = mkdtempSync(join(tmpdir(), 'arcade-lighthouse-'));
  const out = join(dir, 'report.json');
  const args = [LIGHTHOUSE, url, '--chrome-path=/usr/bin/chromium',
    '--chrome-flags=--headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking',
    '--output=json', `--output-path=${out}`, '--quiet', ...(preset === 'desktop' ? ['--preset=desktop'] : [])];
  try {
    await new Promise((resolve, reject) => execFile(process.execPath, args, { timeout: RUN_LIMIT_MS },
      (error, stdout, stderr) => error ? reject(new Error(`lighthouse ${preset} ${url}: ${error.message} ${stderr}`)) : resolve()));
    const report = JSON.parse(readFileSync(out, 'utf8'));
    if (report.runtimeError) throw new Error(`lighthouse ${preset} ${url}: ${report.runtimeError.code}`);
    const scores = {}, lowered = [];
    for (const [name, category] of Object.entries(report.categories)) {
      scores[name] = category.score === null ? null : Math.round(category.score * 100);
      for (const ref of category.auditRefs) {
        const a = report.audits[ref.id];
        if (ref.weight > 0 && a.score !== null && a.score < 1)
          lowered.push([name, ref.id, a.title, JSON.stringify(a.details && a.details.items || a.displayValue || '').slice(0, 300)]);
      }
    }
    return { scores, cls: report.audits['cumulative-layout-shift'].numericValue, lowered };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { serve } = await import('../../tests/web/harness.mjs');
  const argv = process.argv.slice(2);
  const [site, ...pagesArg] = argv;
  if (!site) {
    console.error('usage: node tools/lighthouse/audit.mjs SITE_DIR [PAGE...]');
    process.exit(2);
  }
  const games = readFileSync(new URL('../../games.txt', import.meta.url), 'utf8').split(/\s+/).filter(Boolean);
  const pages = pagesArg.length ? pagesArg : ['index', ...games];
  const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
  const server = await serve(site);
  const rows = [], lowered = [];
  try {
    for (const page of pages)
      for (const preset of PRESETS) {
        const r = await audit(`${server.url}${page}.html`, preset);
        rows.push(`| ${page} | ${preset} | ${CATEGORIES.map(c => r.scores[c]).join(' | ')} | ${r.cls.toFixed(3)} | ${load()} |`);
        console.error(rows.at(-1));  // progress; the table follows
        for (const [category, id, title, found] of r.lowered)
          if (category === 'accessibility' || category === 'best-practices') lowered.push(`${page} ${preset}: ${category}: ${id} (${title}) ${found}`);
      }
  } finally {
    server.stop();
  }
  console.log(`\n| page | preset | ${CATEGORIES.join(' | ')} | layout shift | load average |`);
  console.log(`|---|---|${CATEGORIES.map(() => '---|').join('')}---|---|`);
  for (const row of rows) console.log(row);
  if (lowered.length) console.log('\n' + lowered.join('\n'));
}
