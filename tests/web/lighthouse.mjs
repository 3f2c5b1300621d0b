// A page as an auditor reads it: node lighthouse.mjs SITE_DIR PAGE PRESET.
// Serves the built folder with a plain static server, has Lighthouse
// (tools/lighthouse, driving Debian's Chromium) audit PAGE.html with its
// phone preset (mobile) or its desktop one, and checks that accessibility
// and best practices score 100 and that the page's layout shift is at most
// 0.1 (what Lighthouse calls good). The performance score is timing and is
// not checked here: tools/lighthouse/audit.mjs prints it.
// Exits 0 when all hold, 1 with every audit that fell short when not.
import { serve } from './harness.mjs';
import { audit, PRESETS } from '../../tools/lighthouse/audit.mjs';

const [site, page, preset] = process.argv.slice(2);
const MAX_LAYOUT_SHIFT = 0.1;
const what = `${page} ${preset} (lighthouse)`;

const server = await serve(site);
let status = 0;
try {
  if (!PRESETS.includes(preset)) throw new Error(`no preset ${preset}`);
  const r = await audit(`${server.url}${page}.html`, preset);
  console.log(`${page}, ${preset}: ${Object.entries(r.scores).map(([c, s]) => `${c} ${s}`).join(', ')}; layout shift ${r.cls.toFixed(3)}`);
  const short = [];
  for (const category of ['accessibility', 'best-practices']) {
    if (r.scores[category] !== 100) short.push(`${category} ${r.scores[category]}`);
    for (const [c, id, title, found] of r.lowered) if (c === category) short.push(`  ${id}: ${title} ${found}`);
  }
  if (!(r.cls <= MAX_LAYOUT_SHIFT)) short.push(`layout shift ${r.cls} (at most ${MAX_LAYOUT_SHIFT})`);
  if (short.length) throw new Error(short.join('\n'));
  console.log(`ok: ${what}`);
} catch (e) {
  console.error(`FAILED: ${what}: ${e.message}`);
  status = 1;
} finally {
  server.stop();
}
process.exit(status);
