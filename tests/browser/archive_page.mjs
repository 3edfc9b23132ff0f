// Opens a saved session archive in headless Chromium and checks what a reader sees: the title and both
// names, every image loaded, and every rewritten clip link leading to the clip's copy in the archive.
//
// Usage: node archive_page.mjs <make_archive program> <stage folder> <work folder> [screenshot.png]
// Exits 77 (skipped) when Debian's chromium or playwright-core is missing, or the maker exits 77.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, realpathSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const SKIP = 77;
const [maker, stage, work, screenshot] = process.argv.slice(2);
if (!maker || !stage || !work) {
  console.error('usage: node archive_page.mjs <make_archive> <stage> <work> [screenshot.png]');
  process.exit(2);
}

const browserPath = process.env.TQ_CHROMIUM || '/usr/bin/chromium';
if (!existsSync(browserPath)) {
  console.log(`SKIPPED: no Chromium at ${browserPath} (scripts/install-deps.sh browser installs Debian's).`);
  process.exit(SKIP);
}
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  console.log('SKIPPED: playwright-core is not installed (scripts/install-deps.sh browser runs npm ci).');
  process.exit(SKIP);
}

// A maker that cannot make its archive yet (a feature it needs has not landed) exits 77 as well.
let manifest;
try {
  manifest = JSON.parse(execFileSync(maker, [stage, work], { encoding: 'utf8' }));
} catch (e) {
  if (e.status === SKIP) {
    console.log(`SKIPPED: ${(e.stdout || '').trim()}`);
    process.exit(SKIP);
  }
  throw e;
}
// What the transcript must read and where its one ordinary link must lead: the maker may say.
const texts = manifest.texts ?? ['café', '–'];
const webLink = manifest.webLink ?? 'http://www.example.org/recipe';
const failures = [];
let passed = 0;
const check = (ok, what) => {
  if (ok) passed++;
  else failures.push(what);
};

// Chromium's sandbox refuses to start as root; anyone else keeps it.
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: browserPath, args });
try {
  const page = await browser.newPage({ viewport: { width: 900, height: 420 } });
  await page.goto('file://' + manifest.page, { waitUntil: 'load' });

  check((await page.title()) === manifest.title, `page title is "${await page.title()}"`);
  check((await page.textContent('#title')) === manifest.title, 'heading shows the title');
  check((await page.textContent('#local-name')) === manifest.local, 'local name is shown');
  check((await page.textContent('#remote-name')) === manifest.remote, 'remote name is shown');
  check(/\d/.test(await page.textContent('#date')) && /\d/.test(await page.textContent('#time')),
    'date and time are shown');
  const text = await page.textContent('#transcript');
  check(texts.every((t) => text.includes(t)), 'Windows-1252 text reads as its characters');

  const images = await page.$$eval('img', (all) =>
    all.map((img) => ({ src: img.getAttribute('src'), loaded: img.complete && img.naturalWidth > 0 })));
  check(images.length === 1 + manifest.clips.length, `${images.length} images on the page`);
  for (const img of images) check(img.loaded, `image ${img.src} loaded`);

  const links = await page.$$eval('#transcript a', (all) =>
    all.map((a) => ({ href: a.href, label: a.textContent, icon: a.querySelector('img')?.getAttribute('src') })));
  const archive = realpathSync(path.dirname(manifest.page));
  for (const clip of manifest.clips) {
    const link = links.find((l) => l.href.startsWith('file:') && l.icon &&
      path.resolve(fileURLToPath(l.href)) === path.resolve(clip.copy));
    check(link !== undefined, `a link leads to ${clip.copy}`);
    if (!link) continue;
    check(realpathSync(fileURLToPath(link.href)).startsWith(archive + path.sep), `${clip.label} lies in the archive`);
    check(readFileSync(fileURLToPath(link.href)).equals(readFileSync(clip.original)), `${clip.label} is a copy`);
    const icon = clip.movie ? 'images/pictureMenuMovie.gif' : 'images/pictureMenuPict.gif';
    check(link.icon === icon, `${clip.label} has the icon ${icon}`);
  }
  const web = links.filter((l) => !l.href.startsWith('file:'));
  check(web.length === 1 && web[0].href === webLink, 'the ordinary link gets http://');

  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });
} finally {
  await browser.close();
}

for (const f of failures) console.log(`FAILED: ${f}`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
