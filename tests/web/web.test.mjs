// The page in a real browser: Debian's chromium, headless, WebGL2 on its software renderer, as a
// phone (390 x 844 CSS pixels, device pixel ratio 3, touch). Run by ctest (see tests/CMakeLists.txt):
//   node --test tests/web/web.test.mjs        with SATCHEL_WEB_DIR (the built page) and
//                                             SATCHEL_GOLDEN_DIR (the desktop's reference pictures)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync, spawn } from 'node:child_process';
import zlib from 'node:zlib';

// puppeteer-core is installed into the build folder (the Makefile's web-tools), not beside this file.
const require = createRequire(path.join(process.env.SATCHEL_NODE_MODULES || '.', 'noop.js'));
const puppeteer = require('puppeteer-core');
const WEB = process.env.SATCHEL_WEB_DIR;
const GOLDEN = process.env.SATCHEL_GOLDEN_DIR;
const OUT = process.env.SATCHEL_WEB_OUT || path.join(WEB, '..', 'web-test-out');
fs.mkdirSync(OUT, { recursive: true });

const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// The desktop's goldens are 540 x 960 device pixels: the same 9:16 picture as a phone of that shape.
const GOLDEN_PHONE = { width: 360, height: 640, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true };
const UA = 'Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Mobile Safari/537.36';

// The project's own server (scripts/serve-web.py) on the loopback, as `make web-serve` runs it: the
// page's precompressed files with their encodings. Its log tells which files were asked for.
const SERVE = new URL('../../scripts/serve-web.py', import.meta.url).pathname;
let server, base, browser;
const served = [];

before(async () => {
  server = spawn('python3', [SERVE, '--port', '0', WEB], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  server.stderr.on('data', (chunk) => {
    log += chunk;
    let nl;
    while ((nl = log.indexOf('\n')) >= 0) {
      const m = /"(\w+) (\S+) HTTP\/[\d.]+" (\d+)/.exec(log.slice(0, nl));
      if (m) served.push({ method: m[1], path: m[2], status: Number(m[3]) });
      log = log.slice(nl + 1);
    }
  });
  base = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => { out += chunk; const m = /at (http:\S+)/.exec(out); if (m) resolve(m[1]); });
    server.on('exit', (code) => reject(new Error(`scripts/serve-web.py ended with ${code}`)));
  });
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
                '--autoplay-policy=user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', args, dumpio: !!process.env.SATCHEL_BROWSER_LOG });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
});

// Chromium now and then refuses the first context made right after one closed ("Session with given
// id not found"), a race inside the browser that a second try a moment later does not meet.
async function newContext() {
  try {
    return await browser.createBrowserContext();
  } catch (e) {
    if (!/Session with given id not found/.test(String(e && e.message))) throw e;
    await new Promise((done) => setTimeout(done, 500));
    return browser.createBrowserContext();
  }
}

// Closes a context once the worker its pages registered after their first frame is active: a
// context closed while its worker installs has now and then left chromium unable to make the next
// one ("Session with given id not found").
async function closeContext(context) {
  for (const page of await context.pages()) {
    await page.evaluate(() => !!(window.satchel && window.satchel.started) &&
      Promise.race([navigator.serviceWorker.ready, new Promise((done) => setTimeout(done, 10000))]).then(() => true))
      .catch(() => {});
  }
  await context.close();
}

async function openPage(context, device = PHONE) {
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  await page.emulate({ viewport: device, userAgent: UA });
  page.satchelLog = log;
  return page;
}

async function waitStarted(page, timeout = 30000) {
  await page.waitForFunction('window.satchel && (window.satchel.started || window.satchel.error)', { timeout });
  const error = await page.evaluate('window.satchel.error');
  assert.equal(error, null, 'the page shows an error: ' + error + '\n' + page.satchelLog.join('\n'));
}

// Every active UI object of the dump (wherever it lists them: scenes, the screen manager's
// panels), with its path, rectangle and text; each path once.
function ui(dump) {
  const found = new Map();
  const walk = (v) => {
    if (Array.isArray(v)) { v.forEach(walk); return; }
    if (!v || typeof v !== 'object') return;
    if (typeof v.path === 'string' && Array.isArray(v.components) && v.activeInHierarchy && !found.has(v.path)) {
      let rect = null, text = null;
      for (const c of v.components) {
        if (c.type === 'UiRect' && c.state) rect = c.state.screenRect;
        if (c.state && typeof c.state.text === 'string') text = c.state.text;
      }
      if (rect) found.set(v.path, { path: v.path, rect, text });
    }
    Object.values(v).forEach(walk);
  };
  walk(dump.scenes);
  walk(dump.assets);
  return [...found.values()];
}
const texts = (dump) => ui(dump).map((u) => u.text).filter((t) => t !== null);

// Screen pixels (y up, the whole screen the root canvas covers) to the canvas's CSS pixels.
async function toCss(page, dump, screen) {
  const root = ui(dump).find((u) => u.rect[0] === 0 && u.rect[1] === 0);
  const [w, h] = [root.rect[2], root.rect[3]];
  const box = await page.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
  return { x: box[0] + (screen[0] / w) * box[2], y: box[1] + (1 - screen[1] / h) * box[3], scale: box[3] / h };
}

async function dump(page) { return page.evaluate(() => window.satchel.dump()); }

async function until(page, what, predicate, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const d = await dump(page);
    if (d && predicate(d)) return d;
    if (Date.now() > end) {
      fs.writeFileSync(path.join(OUT, 'last-dump.json'), JSON.stringify(d, null, 1));
      throw new Error(`timed out waiting for ${what}; last texts: ${d ? texts(d).join(' | ') : 'no dump'}`);
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function tapOn(page, label) {
  // Once the panel has come to rest: a panel takes no taps while its entry tween plays.
  let d, u, before = null;
  for (let i = 0; i < 50; i++) {
    d = await until(page, `"${label}"`, (x) => ui(x).some((v) => v.text === label));
    u = ui(d).find((x) => x.text === label);
    if (before && JSON.stringify(before) === JSON.stringify(u.rect)) break;
    before = u.rect;
    await sleep(250);
  }
  const c = await toCss(page, d, [u.rect[0] + u.rect[2] / 2, u.rect[1] + u.rect[3] / 2]);
  // A finger's tap lasts a few frames; down and up in one frame would be no tap a phone makes.
  await page.touchscreen.touchStart(c.x, c.y);
  await sleep(100);
  await page.touchscreen.touchEnd();
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Aims as a player does: holds the aim button, drags until the aim camera looks at the nearest
// enemy left (a body's centre, a little above), lets go, and watches the shot. The look turns by a
// frame's drag times that frame's step, which the browser chooses, so each drag is corrected from
// where the camera ended up, as an eye corrects a thumb.
const signed = (deg) => ((deg + 540) % 360) - 180;

function sceneObjects(d) { return d.scenes.filter((s) => s.active).flatMap((s) => s.objects); }

function aimAt(d) {
  const objects = sceneObjects(d);
  const cam = objects.find((o) => o.path === '/Aim Camera');
  const enemies = objects.filter((o) => o.activeInHierarchy && /\(Clone\)\/Enemy$/.test(o.path) &&
                                        o.components.some((c) => c.type === 'EnemyHealth'));
  if (!cam || !enemies.length) return null;
  const dist = (o) => Math.hypot(o.position[0] - cam.position[0], o.position[2] - cam.position[2]);
  const e = enemies.sort((x, y) => dist(x) - dist(y))[0];
  const [dx, dy, dz] = [0, 1, 2].map((i) => e.position[i] + (i === 1 ? 0.2 : 0) - cam.position[i]);
  const yaw = (Math.atan2(dx, dz) * 180) / Math.PI;
  const pitch = (-Math.atan2(dy, Math.hypot(dx, dz)) * 180) / Math.PI;
  return { yaw: yaw - signed(cam.rotation[1]), pitch: pitch - signed(cam.rotation[0]), enemies: enemies.length };
}

async function shoot(page) {
  const d = await until(page, 'the aim button', (x) => ui(x).some((u) => u.path.endsWith('/AimButton')));
  const b = ui(d).find((u) => u.path.endsWith('/AimButton'));
  const c = await toCss(page, d, [b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2]);
  let x = c.x, y = c.y;
  await page.touchscreen.touchStart(x, y);
  await sleep(200);
  for (let i = 0; i < 8; i++) {
    const now = await dump(page);
    const off = aimAt(now);
    if (!off || (Math.abs(off.yaw) < 0.3 && Math.abs(off.pitch) < 0.3)) break;
    // 50 degrees per 60 axis units, 0.1 axis units per screen pixel, whatever the frame rate.
    const perPixel = 5 / 60;
    x += (off.yaw / perPixel) * c.scale;
    y += (off.pitch / perPixel) * c.scale;  // looking down is a drag down
    await page.touchscreen.touchMove(x, y);
    await sleep(250);
  }
  await page.touchscreen.touchEnd();
  await sleep(1300);
}

async function playLevel1(page) {
  await tapOn(page, 'Tap to play');
  for (let shot = 0; shot < 4; shot++) {
    const d = await dump(page);
    if (texts(d).includes('Level complete!') || !aimAt(d)) break;
    await shoot(page);
  }
  return until(page, '"Level complete!"', (x) => texts(x).includes('Level complete!'), 30000);
}

// Mean share of pixels off by more than `threshold` in any channel, measured in the page itself.
async function differingShare(page, pngA, pngB, threshold) {
  return page.evaluate(async (a, b, t) => {
    const load = async (b64) => { const img = new Image(); img.src = 'data:image/png;base64,' + b64; await img.decode(); return img; };
    const [ia, ib] = await Promise.all([load(a), load(b)]);
    if (ia.width !== ib.width || ia.height !== ib.height) return { size: [ia.width, ia.height, ib.width, ib.height] };
    const px = (img) => { const c = new OffscreenCanvas(img.width, img.height); const g = c.getContext('2d'); g.drawImage(img, 0, 0); return g.getImageData(0, 0, img.width, img.height).data; };
    const pa = px(ia), pb = px(ib);
    let off = 0;
    for (let i = 0; i < pa.length; i += 4)
      if (Math.abs(pa[i] - pb[i]) > t || Math.abs(pa[i + 1] - pb[i + 1]) > t || Math.abs(pa[i + 2] - pb[i + 2]) > t) off++;
    return { share: off / (pa.length / 4) };
  }, pngA, pngB, threshold);
}

test('a phone plays level 1 by touch, and after a reload the start panel offers level 2', async () => {
  const context = await newContext();
  const page = await openPage(context);
  const t0 = Date.now();
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  const firstFrame = await page.evaluate('window.satchel.firstFrameMs');
  console.log(`# first drawn frame ${Math.round(firstFrame)} ms after navigation (${Date.now() - t0} ms wall)`);
  const start = await dump(page);
  assert.equal(start.application.platform, 'webgl');
  assert.ok(texts(start).includes('Level 1'), texts(start).join(' | '));
  await page.screenshot({ path: path.join(OUT, 'phone-start.png') });

  await playLevel1(page);
  await page.screenshot({ path: path.join(OUT, 'phone-complete.png') });
  await tapOn(page, 'Next');
  await until(page, 'level 2 to be stored', (x) => (x.prefs || []).some((p) => p.key === 'User_Level' && Number(p.int ?? p.value ?? p.text) === 2));
  // The page copies the store to IndexedDB after the write; give the copy its turn.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));

  await page.reload({ waitUntil: 'load' });
  await waitStarted(page);
  await until(page, '"Level 2" on the start panel', (x) => texts(x).includes('Level 2'));
  await closeContext(context);
});

test('a page closed on the complete panel after a win starts on the next level when opened again', async () => {
  const context = await newContext();
  const page = await openPage(context);
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  await playLevel1(page);
  // Next is never tapped: the win alone is the progress.
  await until(page, 'level 2 to be stored', (x) => (x.prefs || []).some((p) => p.key === 'User_Level' && Number(p.int ?? p.value ?? p.text) === 2));
  // The page copies the store to IndexedDB after the write; give the copy its turn.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  await page.close();

  const again = await openPage(context);
  await again.goto(base, { waitUntil: 'load' });
  await waitStarted(again);
  await until(again, '"Level 2" on the start panel', (x) => texts(x).includes('Level 2'));
  await closeContext(context);
});

// A press the browser takes back (touchcancel, a mouse's pointercancel) or loses without a word (a
// finger no longer among the touches on the screen) ends the aim with no shot; the next tap shoots.
test('a cancelled or lost press on the aim button fires nothing, and the next tap shoots', async () => {
  const context = await newContext();
  const page = await openPage(context);
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  await tapOn(page, 'Tap to play');
  const shown = await until(page, 'the aim button', (x) => ui(x).some((u) => u.path.endsWith('/AimButton')));
  // The playing panel slides in (0.3 s of game time): the button is aimed at where it comes to rest.
  const start = await until(page, 'the playing panel to settle', (x) => x.time >= shown.time + 0.5);
  const b = ui(start).find((u) => u.path.endsWith('/AimButton'));
  const c = await toCss(page, start, [b.rect[0] + b.rect[2] / 2, b.rect[1] + b.rect[3] / 2]);
  const raised = (d, e) => d.assets[e].state.raised;
  const bullets = (d) => d.assets['Variables/Bullets'].state;
  // Each cancel comes after one shot fewer than cancels so far.
  const expectNoShot = async (cancels, what, aimingAgain = false) => {
    await until(page, what, (x) => raised(x, 'Events/CancelAim') === cancels);
    await sleep(300);
    const later = await dump(page);
    assert.equal(raised(later, 'Events/ReleaseAim'), cancels - 1, what + ': no shot');
    assert.equal(bullets(later), bullets(start) - (cancels - 1), what + ': no bullet spent');
    assert.equal(later.assets['Variables/Aiming'].state, aimingAgain, what + ': the aim is over (or the next one held)');
  };
  const tapShoots = async (shots) => {
    await page.touchscreen.touchStart(c.x, c.y);
    await sleep(150);
    await page.touchscreen.touchEnd();
    await until(page, `shot ${shots}`, (x) => raised(x, 'Events/ReleaseAim') === shots);
  };

  // The browser's own touchcancel, as a system gesture makes it.
  const cdp = await page.createCDPSession();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: c.x, y: c.y, id: 1 }] });
  await until(page, 'the aim', (x) => raised(x, 'Events/OnAim') === 1);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  await expectNoShot(1, 'touchcancel');
  await tapShoots(1);

  // A finger that went without a touchend or touchcancel: the next touch lists it no more.
  const touch = (type, id, listed) => page.evaluate((type, id, listed, x, y) => {
    const canvas = document.getElementById('canvas');
    const t = (i) => new Touch({ identifier: i, target: canvas, clientX: x, clientY: y });
    const all = listed.map(t);
    canvas.dispatchEvent(new TouchEvent(type, { touches: type === 'touchend' ? all.filter((a) => a.identifier !== id) : all,
                                                targetTouches: all, changedTouches: [t(id)], bubbles: true, cancelable: true }));
  }, type, id, listed, c.x, c.y);
  await touch('touchstart', 40, [40]);
  await until(page, 'the aim', (x) => raised(x, 'Events/OnAim') === 3);
  await touch('touchstart', 41, [41]);
  await expectNoShot(2, 'a lost finger', true);
  await touch('touchend', 41, [41]);
  await until(page, 'shot 2', (x) => raised(x, 'Events/ReleaseAim') === 2);

  // A mouse press the browser takes over ends in pointercancel, and no mouseup counts after it.
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await until(page, 'the aim', (x) => raised(x, 'Events/OnAim') === 5);
  await page.evaluate(() => document.getElementById('canvas').dispatchEvent(
    new PointerEvent('pointercancel', { pointerType: 'mouse', pointerId: 1, bubbles: true })));
  await page.mouse.up();
  await expectNoShot(3, 'pointercancel');
  await tapShoots(3);
  await closeContext(context);
});

test('the start panel and a won level look as on the desktop', { skip: !GOLDEN && 'no SATCHEL_GOLDEN_DIR' }, async () => {
  const context = await newContext();
  const page = await openPage(context, GOLDEN_PHONE);
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  await until(page, 'the start panel', (x) => texts(x).includes('Tap to play'));
  await sleep(600);  // the panel's entry tween
  const shots = [['start-en', null], ['level-complete', playLevel1]];
  const failures = [];
  for (const [name, reach] of shots) {
    if (reach) { await reach(page); await sleep(1200); }
    const got = await page.screenshot({ encoding: 'base64' });
    fs.writeFileSync(path.join(OUT, name + '.png'), Buffer.from(got, 'base64'));
    const want = fs.readFileSync(path.join(GOLDEN, name + '.png')).toString('base64');
    // Two software rasterizers (Mesa's llvmpipe and SwiftShader) differ a little along edges, and
    // the desktop's pictures are taken at fixed game times (the start panel 0.1 s into its entry
    // tween, the won level while the next start panel fades in) that the browser's real-time
    // frames only come near: a tenth of the pixels may differ; a picture that is not the game's
    // (blank, black, another panel) differs in far more.
    const r = await differingShare(page, got, want, 40);
    console.log(`# ${name}: ${JSON.stringify(r)}`);
    if (r.size || r.share > 0.10) failures.push(`${name}: ${JSON.stringify(r)} (picture in ${OUT})`);
  }
  assert.deepEqual(failures, []);
  await closeContext(context);
});

test('a browser without WebGL2 gets the error panel, not a blank page', async () => {
  const context = await newContext();
  const page = await openPage(context);
  await page.evaluateOnNewDocument(() => {
    const get = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) { return kind === 'webgl2' ? null : get.call(this, kind, ...rest); };
  });
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForFunction('window.satchel && window.satchel.error', { timeout: 10000 });
  const shown = await page.evaluate(() => ({ panel: getComputedStyle(document.getElementById('error')).display,
                                             text: document.getElementById('message').textContent }));
  assert.equal(shown.panel, 'block');
  assert.match(shown.text, /WebGL2/);
  await page.screenshot({ path: path.join(OUT, 'no-webgl2.png') });
  await closeContext(context);
});

test('bad content shows its file and place on the error panel', async () => {
  const context = await newContext();
  const page = await openPage(context);
  // The packed content with Project.json's first brace turned into a letter: the same length, so
  // the package's table of files still holds, and the engine meets malformed JSON.
  const js = fs.readFileSync(path.join(WEB, 'game.js'), 'utf8');
  const m = /"filename":\s*"\/content\/Project\.json",\s*"start":\s*(\d+)/.exec(js) || /filename:"\/content\/Project\.json",\s*start:(\d+)/.exec(js);
  assert.ok(m, 'game.js lists /content/Project.json');
  const data = Buffer.from(fs.readFileSync(path.join(WEB, 'game.data')));
  data[Number(m[1])] = 'x'.charCodeAt(0);
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    if (req.url().endsWith('/game.data')) req.respond({ status: 200, contentType: 'application/octet-stream', body: data });
    else req.continue();
  });
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForFunction('window.satchel && window.satchel.error', { timeout: 30000 });
  const text = await page.evaluate(() => document.getElementById('message').textContent);
  assert.match(text, /Project\.json/);
  await closeContext(context);
});

test('the first visit downloads each file once, offline play is set up after the first frame, and the next visit plays offline', async () => {
  const context = await newContext();
  const page = await openPage(context);
  await page.evaluateOnNewDocument(() => {
    const register = navigator.serviceWorker.register.bind(navigator.serviceWorker);
    navigator.serviceWorker.register = (...a) => { window.satchelRegisteredMs = performance.now(); return register(...a); };
  });
  const from = served.length;
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  // The worker has every file once its install is done and it is active.
  await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  }, { timeout: 20000 });
  const t = await page.evaluate(() => ({ registered: window.satchelRegisteredMs, first: window.satchel.firstFrameMs }));
  assert.ok(t.registered >= t.first, `the worker was registered at ${t.registered} ms, before the first frame at ${t.first} ms`);
  const fetched = served.slice(from).filter((r) => r.status === 200).map((r) => r.path);
  for (const big of ['/game.js', '/game.wasm', '/game.data'])
    assert.equal(fetched.filter((p) => p === big).length, 1, `${big} downloaded more than once: ${fetched.join(' ')}`);
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: 'load' });
  await waitStarted(page);
  await playLevel1(page);
  await closeContext(context);
});

test('a new build\'s worker caches the new files, not the ones the browser kept from the last visit', async () => {
  // A copy of the page on a server of its own, to build anew while a browser has it.
  const dir = fs.mkdtempSync(path.join(OUT, 'rebuilt-'));
  fs.cpSync(WEB, dir, { recursive: true });
  const second = spawn('python3', [SERVE, '--port', '0', dir], { stdio: ['ignore', 'pipe', 'ignore'] });
  const url = await new Promise((resolve) => {
    let out = '';
    second.stdout.on('data', (c) => { out += c; const m = /at (http:\S+)/.exec(out); if (m) resolve(m[1]); });
  });
  const context = await newContext();
  try {
    const page = await openPage(context);
    const activated = () => page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.active && r.active.state === 'activated');
    }, { timeout: 20000 });
    await page.goto(url, { waitUntil: 'load' });
    await waitStarted(page);
    await activated();
    // The new build: game.js with a line more, its hash and cache name made by the page's assembly.
    fs.appendFileSync(path.join(dir, 'game.js'), '\n// the next build\n');
    const source = new URL('../../', import.meta.url).pathname;
    execFileSync('cmake', [`-DSRC=${source}web`, `-DOUT=${dir}`, `-DNODE=${process.execPath}`,
                           `-DCOMPRESS=${source}scripts/compress-page.mjs`, '-P', `${source}cmake/WebPage.cmake`]);
    const build = 'satchel-' + fs.readFileSync(path.join(dir, 'build.txt'), 'utf8').trim();
    await page.reload({ waitUntil: 'load' });
    await waitStarted(page);
    await page.waitForFunction(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && r.waiting && r.waiting.state === 'installed');
    }, { timeout: 20000 });
    const cached = await page.evaluate(async (name) => {
      const cache = await caches.open(name);
      const hit = await cache.match('./game.js');
      return hit ? (await hit.text()).slice(-40) : null;
    }, build);
    assert.ok(cached && cached.endsWith('// the next build\n'), `${build} holds game.js ending ${JSON.stringify(cached)}`);
  } finally {
    await closeContext(context);
    second.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A request of the page's server, as raw as a client may send it (no path clean-up).
function get(pathname, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(new URL(base), { path: pathname, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('the server sends the precompressed file the browser accepts, with its encoding and type', async () => {
  const plain = fs.readFileSync(path.join(WEB, 'game.wasm'));
  const cases = [
    // [Accept-Encoding, encoding sent, how to decode it]
    ['br', 'br', zlib.brotliDecompressSync],
    ['gzip, deflate, br', 'br', zlib.brotliDecompressSync],
    ['gzip', 'gzip', zlib.gunzipSync],
    ['br;q=0, gzip', 'gzip', zlib.gunzipSync],
    ['*', 'br', zlib.brotliDecompressSync],
    [null, undefined, (b) => b],
    ['identity', undefined, (b) => b],
    ['deflate', undefined, (b) => b],
  ];
  for (const [accept, encoding, decode] of cases) {
    const r = await get('/game.wasm', accept === null ? {} : { 'Accept-Encoding': accept });
    const what = `Accept-Encoding: ${accept}`;
    assert.equal(r.status, 200, what);
    assert.equal(r.headers['content-encoding'], encoding, what);
    assert.equal(r.headers['content-type'], 'application/wasm', what);
    assert.equal(r.headers.vary, 'Accept-Encoding', what);
    assert.equal(Number(r.headers['content-length']), r.body.length, what);
    assert.ok(decode(r.body).equals(plain), `${what}: the body is not game.wasm`);
  }
  const index = await get('/', { 'Accept-Encoding': 'gzip' });
  assert.equal(index.headers['content-type'], 'text/html; charset=utf-8');
  assert.ok(zlib.gunzipSync(index.body).equals(fs.readFileSync(path.join(WEB, 'index.html'))));
});

test('the server refuses every path outside the page\'s folder', async () => {
  // The build folder beside the page has files of its own (CMake's cache) for a way out to find.
  const outside = path.basename(path.dirname(WEB)) === 'build' ? 'CMakeCache.txt' : path.basename(WEB);
  fs.writeFileSync(path.join(OUT, 'outside.txt'), 'not the page\n');
  const link = path.join(WEB, 'web-test-link.txt');
  fs.rmSync(link, { force: true });
  fs.symlinkSync(path.join(OUT, 'outside.txt'), link);
  try {
    for (const p of ['/../' + outside, '/..%2f' + outside, '/%2e%2e/' + outside, '/./../' + outside, '//etc/passwd',
                     '/%2fetc%2fpasswd', '/..\\' + outside, '/index.html%00', '/web-test-link.txt', '/missing.js']) {
      const r = await get(p);
      assert.equal(r.status, 404, `${p} gave ${r.status}: ${r.body.toString().slice(0, 80)}`);
    }
  } finally {
    fs.rmSync(link, { force: true });
  }
  assert.equal((await get('/index.html')).status, 200);
});

test('a damaged store is set aside with a log line and the game starts afresh', async () => {
  const context = await newContext();
  const page = await openPage(context);
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  // Junk where the store is, copied to IndexedDB as the page copies the store.
  await page.evaluate(() => new Promise((done) => Module.satchelPutSaved('prefs.sqlite', new Uint8Array(4096).fill(120), done)));
  await page.reload({ waitUntil: 'load' });
  await waitStarted(page);
  const d = await until(page, 'the start panel', (x) => texts(x).includes('Tap to play'));
  assert.ok(texts(d).includes('Level 1'));
  assert.ok(page.satchelLog.some((l) => /set aside as \/save\/prefs\.sqlite\.damaged-1/.test(l)), page.satchelLog.join('\n'));
  await closeContext(context);
});

test('storage refused: the game plays with progress for the session and says so once', async () => {
  const context = await newContext();
  const page = await openPage(context);
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { get() { throw new DOMException('refused', 'SecurityError'); } });
  });
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  const shown = await page.evaluate(() => ({ storage: window.satchel.storage, notice: document.getElementById('notice').textContent,
                                             visible: getComputedStyle(document.getElementById('notice')).display }));
  assert.equal(shown.storage, 'session');
  assert.equal(shown.visible, 'block');
  assert.match(shown.notice, /kept until the page closes/);
  await tapOn(page, 'Tap to play');
  await until(page, 'the aim button', (x) => ui(x).some((u) => u.path.endsWith('/AimButton')));
  await closeContext(context);
});

test('hiding the page pauses the game and showing it again resumes it', async () => {
  const context = await newContext();
  const page = await openPage(context);
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  const before = await until(page, 'the social SDK to be up', (x) => x.subsystems.social.activations >= 1);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await sleep(300);
  assert.equal((await dump(page)).subsystems.social.activations, before.subsystems.social.activations, 'a pause activates nothing');
  await setHidden(false);
  // Back from a pause the game activates the app with the social SDK again, as on a phone.
  await until(page, 'the resume', (x) => x.subsystems.social.activations === before.subsystems.social.activations + 1);
  await closeContext(context);
});

test('in landscape the canvas keeps the game\'s 9:16, centred, at device resolution', async () => {
  const context = await newContext();
  const page = await openPage(context, { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await page.goto(base, { waitUntil: 'load' });
  await waitStarted(page);
  const c = await page.evaluate(() => {
    const e = document.getElementById('canvas'), r = e.getBoundingClientRect();
    return { left: r.left, width: r.width, height: r.height, pixels: [e.width, e.height] };
  });
  assert.ok(Math.abs(c.width / c.height - 9 / 16) < 0.01, JSON.stringify(c));
  assert.ok(Math.abs(c.left - (844 - c.width) / 2) < 1, JSON.stringify(c));
  assert.deepEqual(c.pixels, [Math.round(c.width * 3), Math.round(c.height * 3)]);
  await page.screenshot({ path: path.join(OUT, 'landscape.png') });
  await closeContext(context);
});
