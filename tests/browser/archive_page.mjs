// SPDX-License-Identifier: MIT
// Opens a saved session archive in headless Chromium and checks what a reader sees: the title and both
// names, every image loaded, and every rewritten clip link leading to the clip's copy in the archive.
// Then, when the maker can (it names a "hostile" page), a session whose transcript a hostile peer wrote:
// scripts of every kind, event attributes, javascript: links in every spelling, meta refreshes, and
// images, styles, fonts, frames and objects from a loopback server of the test's own and from outside
// the archive folder. Nothing may run (the title stays, the server hears nothing), no request may leave
// the archive folder, and the page's own images and clip links must still work.
// TQ_HOSTILE_REQUIRED=1 makes a maker without that page a failure. A manifest with openLinks has every
// clip link clicked, and one with webLink null holds no ordinary link.
//
// Usage: node archive_page.mjs <make_archive program> <stage folder> <work folder> [screenshot.png]
// Exits 77 (skipped) when Debian's chromium or playwright-core is missing, or the maker exits 77.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, realpathSync, writeFileSync } from 'node:fs';
import http from 'node:http';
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

// The hostile peer's server: every request it hears is a failure of the page.
const heard = [];
const server = http.createServer((request, response) => {
  heard.push(request.url);
  const script = request.url.endsWith('.js');
  response.writeHead(200, { 'content-type': script ? 'text/javascript' : 'text/css' });
  response.end(script ? `document.title = 'RAN ${request.url}'` : 'body { color: red }');
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const remote = `http://127.0.0.1:${server.address().port}`;
mkdirSync(work, { recursive: true });
const hostileFile = path.join(path.dirname(path.resolve(work)), path.basename(work) + '-hostile.html');
writeFileSync(hostileFile, hostileTranscript(remote));

// A maker that cannot make its archive yet (a feature it needs has not landed) exits 77 as well.
let manifest;
try {
  manifest = JSON.parse(execFileSync(maker, [stage, work], {
    encoding: 'utf8', env: { ...process.env, TQ_HOSTILE_TRANSCRIPT: hostileFile } }));
} catch (e) {
  if (e.status === SKIP) {
    console.log(`SKIPPED: ${(e.stdout || '').trim()}`);
    process.exit(SKIP);
  }
  throw e;
}
// What the transcript must read and where its one ordinary link must lead: the maker may say.
const texts = manifest.texts ?? ['café', '–'];
// null: the transcript holds no ordinary link at all.
const webLink = manifest.webLink === undefined ? 'http://www.example.org/recipe' : manifest.webLink;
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
  if (webLink === null) check(web.length === 0, `no ordinary link (${web.map((l) => l.href).join(', ')})`);
  else check(web.length === 1 && web[0].href === webLink, 'the ordinary link gets http://');
  // A maker may ask for every clip link to be clicked as a reader would.
  if (manifest.openLinks) {
    for (const clip of manifest.clips)
      check(await opensCopy(browser, manifest.page, clip.copy), `the link to ${clip.label} opens its copy`);
  }

  if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });

  if (manifest.hostile) await checkHostile(browser, manifest.hostile);
  else check(process.env.TQ_HOSTILE_REQUIRED !== '1', 'the maker saved the hostile session');
} finally {
  await browser.close();
  server.close();
}

for (const f of failures) console.log(`FAILED: ${f}`);
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);

// What a hostile peer may type into a conversation. Every script sets the title to RAN and asks the
// server for /ran/<name>; every load names itself in its address. A picture outside the archive folder
// (one folder up, beside the archive) must not load either.
function hostileTranscript(remote) {
  const run = (name) => `document.title=\`RAN ${name}\`;fetch(\`${remote}/ran/${name}\`)`;
  const js = (name) => `javascript:${run(name)}`;
  const entities = (text) => [...text].map((c) => `&#${c.charCodeAt(0)};`).join('');
  return [
    `<P>inline <script>${run('script')}</script><SCRIPT SRC="${remote}/script.js"></SCRIPT></P>`,
    `<svg onload="${run('svg-onload')}"><script>${run('svg-script')}</script></svg>`,
    `<img src="missing.gif" onerror="${run('img-onerror')}"><img src="images/TQLogo.gif" onload="${run('img-onload')}">`,
    `<body onload="${run('body-onload')}"><details open ontoggle="${run('ontoggle')}">d</details>`,
    `<iframe srcdoc="<script>parent.document.title='RAN srcdoc'</script>"></iframe>`,
    `<iframe src="${js('iframe-js')}"></iframe><iframe src="${remote}/iframe"></iframe>`,
    `<object data="${remote}/object"></object><embed src="${remote}/embed">`,
    `<object data="data:text/html,<script>${run('object-data')}</script>"></object>`,
    // javascript: links in every case, quoting and spelling; each is clicked.
    `<a class="js" href="${js('lower')}">a</a>`,
    `<a class="js" href='JaVaScRiPt:${run('mixed-case')}'>b</a>`,
    `<a class="js" href=javascript:document.title=`+'`RAN-unquoted`'+`>c</a>`,
    `<a class="js" href="${entities('javascript:')}${run('entities')}">d</a>`,
    `<a class="js" href="&#x6A;ava&#x0A;script&colon;${run('hex-newline')}">e</a>`,
    `<a class="js" href="  java\tscr\nipt:${run('blanks')}">f</a>`,
    `<A HREF="JAVASCRIPT:${run('marker')}" class="js">g</A>`,
    `<A HREF=" java&#x09;script:${run('marker-entity')}" class="js">h</A>`,
    `<svg><a class="js" href="${js('svg-link')}"><text y="20">i</text></a></svg>`,
    `<form action="${js('form')}"><button class="js" type="submit">j</button></form>`,
    `<form action="${remote}/form"><button class="js" type="submit">k</button></form>`,
    // Meta elements: a refresh to the server and to script.
    `<meta http-equiv="refresh" content="0;url=${remote}/refresh">`,
    `<META HTTP-EQUIV="Refresh" CONTENT="1; URL=${js('refresh-js')}">`,
    `<meta http-equiv="Content-Security-Policy" content="default-src *; script-src 'unsafe-inline'">`,
    // Loads from the server.
    `<img src="${remote}/img"><img srcset="${remote}/srcset 1x"><picture><source srcset="${remote}/source"><img></picture>`,
    `<input type="image" src="${remote}/input"><video poster="${remote}/poster" src="${remote}/video"></video>`,
    `<audio src="${remote}/audio" autoplay></audio><svg><image href="${remote}/svg-image"/></svg>`,
    `<link rel="stylesheet" href="${remote}/style.css"><link rel="preload" as="image" href="${remote}/preload">`,
    `<link rel="prefetch" href="${remote}/prefetch"><link rel="icon" href="${remote}/icon">`,
    `<style>@import url("${remote}/import.css"); @font-face { font-family: f; src: url(${remote}/font); }`,
    ` .f { font-family: f; background: url(${remote}/background); }</style><p class="f">styled</p>`,
    `<div style="background-image: url('${remote}/inline-style')">x</div>`,
    `<base href="${remote}/base/"><img src="based.gif">`,
    // Loads from outside the archive folder, on this disk.
    `<img src="../outside.gif"><img src="file://${path.resolve(work)}/outside.gif"><img src="//127.0.0.1/outside.gif">`,
    '',
  ].join('\n');
}

async function checkHostile(browser, hostile) {
  const archive = path.dirname(hostile.page);
  copyFileSync(path.join(archive, 'images', 'TQLogo.gif'), path.join(path.dirname(archive), 'outside.gif'));
  const page = await browser.newPage();
  // What the browser fetched; a request that the policy refuses is never finished.
  const requests = [];
  page.on('requestfinished', (r) => requests.push(r.url()));
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  const downloads = [];
  page.on('download', (d) => downloads.push(d.url()));
  await page.goto('file://' + hostile.page, { waitUntil: 'load' });
  await page.waitForTimeout(1500); // past the refreshes' delays

  check(page.url().startsWith('file:') && fileURLToPath(page.url()) === hostile.page, 'no refresh left the page');
  const head = await page.evaluate(() => {
    const first = document.head.querySelector('meta[http-equiv]');
    return { policy: first && first.getAttribute('http-equiv'),
      before: first ? [...document.head.children].indexOf(first) : -1,
      metas: document.querySelectorAll('meta[http-equiv]').length };
  });
  check(head.policy === 'Content-Security-Policy' && head.before <= 1 && head.metas === 1,
    `the page's own policy opens its head and stands alone (${JSON.stringify(head)})`);

  // Every link that a browser reads as javascript:, and every button, is clicked.
  const targets = await page.$$('.js');
  check(targets.length === 11, `${targets.length} hostile links and buttons`);
  for (const target of targets) {
    await target.click({ noWaitAfter: true, timeout: 2000 }).catch(() => {});
    await page.waitForTimeout(100);
    if (!page.url().startsWith('file:')) await page.goBack();
  }
  await page.waitForTimeout(300);
  // Read from the document itself: playwright's own title can lag behind a refused form submission.
  const title = await page.evaluate(() => document.title);
  check(title === hostile.title, `nothing ran: the title is "${title}"`);
  check(dialogs.length === 0, `no dialog opened (${dialogs.join(', ')})`);

  // The page's own images still load, and each clip link still opens its copy.
  const own = await page.$$eval('img', (all) => all.filter((img) => /^images\/[^/]+\.gif$/.test(img.getAttribute('src')))
    .map((img) => ({ src: img.getAttribute('src'), loaded: img.complete && img.naturalWidth > 0 })));
  check(own.length >= 1 + manifest.clips.length, `${own.length} of the page's own images`);
  for (const img of own) check(img.loaded, `own image ${img.src} loads beside hostile markup`);
  const outside = await page.$$eval('img', (all) =>
    all.filter((img) => img.complete && img.naturalWidth > 0 && !/^images\//.test(img.getAttribute('src')))
      .map((img) => img.getAttribute('src')));
  check(outside.length === 0, `no image from outside the archive shows (${outside.join(', ')})`);
  for (const clip of manifest.clips) {
    const copy = path.join(archive, path.relative(path.dirname(manifest.page), clip.copy));
    check(await opensCopy(browser, hostile.page, copy), `the link to ${clip.label} opens its copy`);
  }

  check(heard.length === 0, `the peer's server heard nothing (${heard.join(', ')})`);
  const inside = realpathSync(archive) + path.sep;
  const local = (url) => {
    try {
      const file = fileURLToPath(url);
      return existsSync(file) ? realpathSync(file) : file;
    } catch {
      return null; // a file address with a host: a network share
    }
  };
  const left = requests.filter((url) => !url.startsWith('file:') || !(local(url) ?? '').startsWith(inside));
  check(left.length === 0, `no request left the archive folder (${left.join(', ')})`);
  await page.close();
}

// Clicks the transcript's link to `copy` on a fresh load of the page: the browser shows the copy or
// downloads it (a movie), and either way reads the copy itself.
async function opensCopy(browser, pageFile, copy) {
  const page = await browser.newPage({ acceptDownloads: true });
  try {
    await page.goto('file://' + pageFile, { waitUntil: 'load' });
    for (const link of await page.$$('#transcript a')) {
      const href = await link.evaluate((a) => (typeof a.href === 'string' ? a.href : ''));
      if (!href.startsWith('file:') || fileURLToPath(href) !== copy) continue;
      const download = page.waitForEvent('download', { timeout: 5000 }).then((d) => d.url()).catch(() => null);
      const shown = page.waitForURL((url) => url.href !== page.url() || url.protocol !== 'file:' ||
        fileURLToPath(url.href) === copy, { timeout: 5000 }).then(() => page.url()).catch(() => null);
      await link.click({ noWaitAfter: true });
      const url = await Promise.race([download, shown]) ?? await download ?? await shown;
      return url !== null && url.startsWith('file:') && fileURLToPath(url) === copy;
    }
    return false;
  } catch {
    return false; // the page went elsewhere before its link could be followed
  } finally {
    await page.close();
  }
}
