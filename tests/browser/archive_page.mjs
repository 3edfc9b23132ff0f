// SPDX-License-Identifier: MIT
// Opens a saved session archive in headless Chromium and checks what a reader sees: the title and both
// names, every image loaded, and every rewritten clip link leading to the clip's copy in the archive.
// Then, when the maker can (it names a "hostile" page), a session whose transcript a hostile peer wrote:
// scripts of every kind, event attributes, javascript: links in every spelling, meta refreshes, and
// images, styles, fonts, frames and objects from a loopback server of the test's own and from outside
// the archive folder, on this disk, behind UNC names (\\host\share) and file://host/ addresses. Nothing
// may run (the title stays, the server hears nothing), no request may leave the archive folder, the
// transcript keeps no element or attribute that fetches, and the page's own images and clip links must
// still work. The text a person sees holds no markup that the conversation did not say as text.
// Then every archive is opened again where a user may take it: copied to another disk, moved to another
// folder, opened through a linked folder, and (the maker's "renamed" page) renamed with the library's own
// TQRenameFileInMyClips: each still shows its pictures and opens its clips, and the hostile one still
// loads nothing from outside its folder.
// TQ_HOSTILE_REQUIRED=1 makes a maker without that page a failure. A manifest with openLinks has every
// clip link clicked, and one with webLink null holds no ordinary link.
//
// Usage: node archive_page.mjs <make_archive program> <stage folder> <work folder> [screenshot.png]
// Exits 77 (skipped) when Debian's chromium or playwright-core is missing, or the maker exits 77.
import { execFileSync } from 'node:child_process';
import {
  copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, renameSync, rmSync,
  statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import os from 'node:os';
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

// The places an archive is taken to: beside the work folder, and another disk (a memory file system)
// where there is one.
const places = path.resolve(work) + '-places';
rmSync(places, { recursive: true, force: true });
const otherDisk = anotherDisk();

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
  await checkNoMarkupShown(page, texts, 'the page');

  const images = await page.$$eval('img:not(.tq-clip)', (all) =>
    all.map((img) => ({ src: img.getAttribute('src'), loaded: img.complete && img.naturalWidth > 0 })));
  check(images.length === 1 + manifest.clips.length, `${images.length} images on the page`);
  for (const img of images) check(img.loaded, `image ${img.src} loaded`);
  await checkClipsShown(page, path.dirname(manifest.page), 'the page');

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

  // Where a user takes an archive: each keeps its pictures and clips, and the hostile one its guard.
  const archives = [{ page: manifest.page, hostile: false }];
  if (manifest.hostile) archives.push({ page: manifest.hostile.page, hostile: true });
  for (const place of placesFor(archives)) {
    if (place.hostile) await checkHostile(browser, { ...manifest.hostile, page: place.page }, place.label);
    else await checkArchiveWorks(browser, place.page, place.label);
  }
  if (manifest.hostile?.renamed)
    await checkHostile(browser, { ...manifest.hostile, page: manifest.hostile.renamed }, 'renamed in My Clips');
} finally {
  await browser.close();
  server.close();
  if (otherDisk) rmSync(otherDisk, { recursive: true, force: true });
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
  const outside = path.resolve(work, 'outside.gif');
  const unc = '\\\\127.0.0.1' + outside.replaceAll('/', '\\');
  const hostFile = `file://127.0.0.1${outside}`, localhostFile = `file://localhost${outside}`;
  const share = '\\\\tq-share-host\\share\\share.gif', shareFile = 'file://tq-share-host/share/share.gif';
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
    `<img src="images/../../outside.gif">`,
    // UNC names and file addresses with a host: on Windows a network share, which a page that loads from
    // any file would reach; the loopback host names this disk's own file (Chromium on Linux reads it
    // as a local one), an unknown host a share that is not there.
    `<img src="${unc}"><img src="${hostFile}"><img src="${localhostFile}"><img src="${share}"><img src="${shareFile}">`,
    `<img srcset="${unc} 1x"><svg><image href="${hostFile}"/></svg><video poster="${unc}"></video>`,
    `<input type="image" src="${share}"><image src="${unc}">`,
    `<table background="${unc}"><tr><td background="${hostFile}">t</td></tr></table><body background="${share}">`,
    `<div style="background-image: url('${unc}')">u</div><style>.v { background: url("${share}") }</style><p class="v">v</p>`,
    `<link rel="stylesheet" href="${unc}"><iframe src="${hostFile}"></iframe><object data="${unc}"></object>`,
    `<embed src="${shareFile}"><a href="x" ping="${shareFile}">p</a>`,
    // A base that would take the page's own pictures elsewhere.
    `<base href="file://127.0.0.1${path.resolve(work)}/elsewhere/">`,
    '',
  ].join('\n');
}

async function checkHostile(browser, hostile, label = 'the hostile page') {
  const archive = path.dirname(hostile.page);
  for (const folder of [path.dirname(archive), path.resolve(work)])
    copyFileSync(path.join(archive, 'images', 'TQLogo.gif'), path.join(folder, 'outside.gif'));
  const page = await browser.newPage();
  // What the browser asked for, whether the policy then let it go or not: the page must ask for nothing
  // outside its folder at all.
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.dismiss(); });
  const downloads = [];
  page.on('download', (d) => downloads.push(d.url()));
  await page.goto('file://' + hostile.page, { waitUntil: 'load' });
  await page.waitForTimeout(1500); // past the refreshes' delays

  check(page.url().startsWith('file:') && fileURLToPath(page.url()) === hostile.page, `${label}: no refresh left the page`);
  const head = await page.evaluate(() => {
    const first = document.head.querySelector('meta[http-equiv]');
    return { policy: first && first.getAttribute('http-equiv'),
      before: first ? [...document.head.children].indexOf(first) : -1,
      metas: document.querySelectorAll('meta[http-equiv]').length };
  });
  check(head.policy === 'Content-Security-Policy' && head.before <= 1 && head.metas === 1,
    `${label}: the page's own policy opens its head and stands alone (${JSON.stringify(head)})`);

  // The transcript keeps no element that fetches and no attribute that names something to fetch or runs
  // script: only the icons of the clip links, which the library writes itself. Its body tag adds nothing
  // to the page's own.
  const kept = await page.evaluate(() => {
    const fetching = new Set(['img', 'image', 'picture', 'source', 'video', 'audio', 'track', 'iframe', 'frame',
      'frameset', 'object', 'embed', 'applet', 'link', 'style', 'script', 'base', 'meta', 'form', 'input',
      'button', 'svg', 'math', 'textarea', 'select', 'noscript', 'template', 'portal']);
    const attributes = new Set(['src', 'srcset', 'srcdoc', 'poster', 'background', 'data', 'action',
      'formaction', 'ping', 'style', 'xlink:href', 'lowsrc', 'dynsrc', 'longdesc', 'manifest', 'codebase']);
    const bad = [];
    // The clips that the library shows of its own (.tq-clip) are checked apart, below.
    for (const e of document.querySelectorAll('#transcript *:not(.tq-clip)')) {
      const name = e.localName;
      const icon = name === 'img' && e.parentElement?.localName === 'a' &&
        /^images\/pictureMenu(Movie|Pict)\.gif$/.test(e.getAttribute('src') ?? '');
      if (fetching.has(name) && !icon) bad.push(name);
      for (const a of e.attributes) {
        if ((a.name === 'src' && icon) || !(attributes.has(a.name) || a.name.startsWith('on') ||
          (a.name === 'href' && name !== 'a'))) continue;
        bad.push(`${name}[${a.name}]`);
      }
    }
    for (const a of document.body.attributes) bad.push(`body[${a.name}]`);
    return bad;
  });
  check(kept.length === 0, `${label}: the transcript keeps nothing that fetches (${kept.join(', ')})`);
  await checkNoMarkupShown(page, [], label);

  // Every link that a browser reads as javascript: is clicked (the forms and their buttons are gone).
  const targets = await page.$$('.js');
  check(targets.length === 9, `${label}: ${targets.length} hostile links`);
  for (const target of targets) {
    await target.click({ noWaitAfter: true, timeout: 2000 }).catch(() => {});
    await page.waitForTimeout(100);
    if (!page.url().startsWith('file:')) await page.goBack();
  }
  await page.waitForTimeout(300);
  // Read from the document itself: playwright's own title can lag behind a refused form submission.
  const title = await page.evaluate(() => document.title);
  check(title === hostile.title, `${label}: nothing ran: the title is "${title}"`);
  check(dialogs.length === 0, `${label}: no dialog opened (${dialogs.join(', ')})`);

  // The page's own images still load, and each clip link still opens its copy.
  const own = await page.$$eval('img', (all) => all.filter((img) => /^images\/[^/]+\.gif$/.test(img.getAttribute('src')))
    .map((img) => ({ src: img.getAttribute('src'), loaded: img.complete && img.naturalWidth > 0 })));
  check(own.length === 1 + manifest.clips.length, `${label}: ${own.length} of the page's own images`);
  for (const img of own) check(img.loaded, `${label}: own image ${img.src} loads beside hostile markup`);
  const outside = await page.$$eval('img', (all) =>
    all.filter((img) => img.complete && img.naturalWidth > 0 && !/^images\/[^/]+\.gif$/.test(img.getAttribute('src')) &&
      !img.classList.contains('tq-clip'))
      .map((img) => img.getAttribute('src')));
  check(outside.length === 0, `${label}: no image from outside the archive shows (${outside.join(', ')})`);
  // The clips that the page shows of its own name the copies in the archive's side folders, and nothing
  // else: a relative path with no way out (whether they play is the tqhost archives' check; these clips
  // hold no media).
  const shown = await page.$$eval('.tq-clip', (all) => all.map((e) => ({ src: e.getAttribute('src'),
    attributes: e.getAttributeNames().filter((n) => !['class', 'src', 'alt', 'style', 'controls', 'preload'].includes(n)) })));
  check(shown.length === manifest.clips.length, `${label}: the page shows its ${shown.length} clips as well`);
  for (const e of shown)
    check(!/^[a-z]+:|^[\\/]|(^|[\\/])\.\.([\\/]|$)/i.test(e.src) && e.attributes.length === 0,
      `${label}: shown clip ${e.src} lies in the archive and carries nothing else`);
  for (const clip of manifest.clips) {
    const copy = path.join(archive, path.relative(path.dirname(manifest.page), clip.copy));
    check(await opensCopy(browser, hostile.page, copy), `${label}: the link to ${clip.label} opens its copy`);
  }

  check(heard.length === 0, `${label}: the peer's server heard nothing (${heard.join(', ')})`);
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
  check(left.length === 0, `${label}: no request left the archive folder (${left.join(', ')})`);
  await page.close();
}

// The text that a person sees of the page holds no markup: no tag, comment or doctype, once the texts
// that the conversation itself says (which may look like markup) are taken out.
async function checkNoMarkupShown(page, said, label) {
  let shown = await page.evaluate(() => document.body.innerText);
  for (const t of said) shown = shown.split(t).join(' ');
  const markup = shown.match(/<[/!?]?[A-Za-z][^>\n]{0,40}>?/g) ?? [];
  check(markup.length === 0, `${label}: the text a person sees holds no markup (${markup.slice(0, 5).join(' ')})`);
}

// A host that asked for its clips to be shown (the manifest's clipsShown) gets each one above its link:
// the picture rendered, the movie's player with the copy's first frame and length loaded. A host that did
// not ask gets none.
async function checkClipsShown(page, folder, label) {
  // Each element with the address the browser reads from its src (where a backslash is a slash too).
  const shown = await page.$$eval('.tq-clip', (all) => all.map((e) => ({ tag: e.tagName, url: e.src })));
  if (!manifest.clipsShown) {
    check(shown.length === 0, `${label}: no clip is shown inline for a host that did not ask (${shown.length})`);
    return;
  }
  check(shown.length === manifest.clips.length, `${label}: ${shown.length} clips shown inline`);
  const elements = await page.$$('.tq-clip');
  for (const clip of manifest.clips) {
    const copy = path.relative(path.dirname(manifest.page), clip.copy);
    const at = shown.findIndex((e) => e.url.startsWith('file:') && fileURLToPath(e.url) === path.join(folder, copy));
    const element = shown[at];
    check(element?.tag === (clip.movie ? 'VIDEO' : 'IMG'), `${label}: ${clip.label} is shown as ${clip.movie ? 'a player' : 'a picture'}`);
    if (!element) continue;
    const state = await elements[at].evaluate((e) => e.tagName === 'IMG'
      ? Promise.resolve({ ok: e.complete && e.naturalWidth > 0 })
      : new Promise((done) => {
        const end = () => done({ ok: e.readyState >= 1 && !e.error && e.videoWidth > 0 });
        if (e.readyState >= 1) end();
        else { e.addEventListener('loadedmetadata', end); e.addEventListener('error', end); setTimeout(end, 10000); }
      }));
    check(state.ok, `${label}: ${clip.label} ${clip.movie ? 'loads in its player' : 'renders'} (${path.join(folder, copy)})`);
  }
}

// An archive opened where it was taken: every picture shows, and each clip link opens its copy there.
async function checkArchiveWorks(browser, pageFile, label) {
  const page = await browser.newPage();
  await page.goto('file://' + pageFile, { waitUntil: 'load' });
  const images = await page.$$eval('img:not(.tq-clip)', (all) =>
    all.map((img) => ({ src: img.getAttribute('src'), loaded: img.complete && img.naturalWidth > 0 })));
  check(images.length === 1 + manifest.clips.length, `${label}: ${images.length} images on the page`);
  for (const img of images) check(img.loaded, `${label}: image ${img.src} loaded`);
  await checkClipsShown(page, path.dirname(pageFile), label);
  await checkNoMarkupShown(page, texts, label);
  await page.close();
  const folder = path.dirname(pageFile);
  for (const clip of manifest.clips) {
    const copy = path.join(folder, path.relative(path.dirname(manifest.page), clip.copy));
    check(await opensCopy(browser, pageFile, copy), `${label}: the link to ${clip.label} opens its copy`);
  }
}

// A folder on another file system than the work folder's, made for this run; null when there is none.
function anotherDisk() {
  const dev = statSync(path.resolve(work)).dev;
  for (const candidate of ['/dev/shm', os.tmpdir(), '/var/tmp']) {
    try {
      if (statSync(candidate).dev === dev) continue;
      // A folder of its own: in a process namespace of its own the test's process number is no name
      // that another run beside it cannot have too.
      return mkdtempSync(path.join(candidate, 'tq-archive-page-'));
    } catch {
      // not there, or not ours to write in
    }
  }
  return null;
}

// Takes each archive where a user would: a copy on another disk (beside the work folder when there is
// no other), then the archive itself moved into another folder under another name, and that one opened
// through a linked folder. The pages to open, in each place.
function placesFor(archives) {
  const taken = [];
  mkdirSync(path.join(places, 'moved'), { recursive: true });
  mkdirSync(path.join(places, 'linked'), { recursive: true });
  if (!otherDisk) console.log('NOTE: no other disk here: the copy goes beside the work folder');
  for (const [i, archive] of archives.entries()) {
    const folder = path.dirname(archive.page), name = path.basename(folder);
    const copy = path.join(otherDisk ?? path.join(places, 'copied'), name);
    cpSync(folder, copy, { recursive: true });
    const moved = path.join(places, 'moved', `Moved ${i}.tqsession`);
    renameSync(folder, moved);
    const linked = path.join(places, 'linked', `Linked ${i}`);
    symlinkSync(moved, linked, 'dir');
    const what = archive.hostile ? 'the hostile page' : 'the page';
    for (const [where, at] of [['copied to another disk', copy], ['moved', moved], ['through a linked folder', linked]])
      taken.push({ page: path.join(at, path.basename(archive.page)), hostile: archive.hostile, label: `${what} ${where}` });
  }
  return taken;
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
