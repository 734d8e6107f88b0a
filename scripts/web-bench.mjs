// The page's figures in headless chromium (SwiftShader), beside bench/render.sh's desktop ones:
//   node scripts/web-bench.mjs [BUILD]     (after `make web`; BUILD defaults to build)
// - navigation to the first drawn frame, as a phone (390 x 844, DPR 3), median of RUNS loads, and
//   the bytes the server sent until then and until offline play is set up (the worker active);
// - frame time (update + draw + GPU finish) on level 10, the heaviest, at 540 x 960 device pixels,
//   played by --autoplay, median and 95th percentile over 600 frames (only without NET).
// The page is served by scripts/serve-web.py (SERVE=plain: Python's http.server, uncompressed, as
// a host that does nothing; SERVE=nostore: serve-web.py with Cache-Control: no-store, as a host that
// lets no browser keep the files), from WEB (default BUILD/web), through a proxy on the loopback that
// counts the bytes and, with NET, is one link that the page and its worker share, as a phone's
// connection is:
//   NET=fast3g       chromium's Fast 3G figures (1.44 Mbit/s down, 562.5 ms before a response);
//   NET=shared       1.6 Mbit/s, 150 ms;
//   NET=fast3g-page  chromium's own Fast 3G emulation, which slows the page's downloads only: a
//                    worker that downloads the same files at the same time is not slowed, and the
//                    page then finds them in the browser's cache.
// CPU=1,4 (the default without NET; CPU=1 with it) slows the page's CPU as a mid phone is, loads
// of each factor taking turns. FRAMES=0 leaves out the frame time.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync, spawn } from 'node:child_process';

const build = path.resolve(process.argv[2] || 'build');
const web = path.resolve(process.env.WEB || path.join(build, 'web'));
const require = createRequire(path.join(build, 'web-tools', 'node_modules', 'noop.js'));
const puppeteer = require('puppeteer-core');
const NET = process.env.NET || '';
const RUNS = Number(process.env.RUNS || (NET ? 3 : 7));

const serverArgs = process.env.SERVE === 'plain'
  ? ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', web]
  : [new URL('serve-web.py', import.meta.url).pathname, '--port', '0', web];
const server = spawn('python3', serverArgs, { stdio: ['ignore', 'pipe', 'ignore'] });
const upstream = await new Promise((resolve, reject) => {
  let out = '';
  server.stdout.on('data', (c) => { out += c; const m = /port (\d+)|:(\d+)\//.exec(out); if (m) resolve(Number(m[1] || m[2])); });
  server.on('exit', (code) => reject(new Error(`the server ended with ${code}`)));
});

// Bytes from the server to the browser, paced on NET=shared by one clock for every connection.
let sent = 0, linkFree = 0;
const LINKS = { fast3g: [1.44e6, 562.5], shared: [1.6e6, 150] };  // bits per second, ms
const [bits, LATENCY] = LINKS[NET] || [0, 0];
const RATE = bits / 8 / 1000;  // bytes per ms
const proxy = net.createServer((client) => {
  const up = net.connect(upstream, '127.0.0.1');
  client.pipe(up);
  up.on('data', (chunk) => {
    sent += chunk.length;
    // The same length: the header's bytes are swapped in place.
    if (process.env.SERVE === 'nostore')
      chunk = Buffer.from(chunk.toString('latin1').replace(/\r\nCache-Control: no-cache\r\n/g, '\r\nCache-Control: no-store\r\n'), 'latin1');
    if (!RATE) { client.write(chunk); return; }
    for (let i = 0; i < chunk.length; i += 4096) {
      const piece = chunk.subarray(i, i + 4096);
      const now = performance.now();
      linkFree = Math.max(now, linkFree) + piece.length / RATE;
      setTimeout(() => client.destroyed || client.write(piece), linkFree + LATENCY - now);
    }
  });
  const close = () => { client.destroy(); up.destroy(); };
  up.on('error', close); client.on('error', close); up.on('close', () => setTimeout(close, linkFree + LATENCY - performance.now() + 10));
});
await new Promise((r) => proxy.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${proxy.address().port}/`;
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new', args });
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };
const MB = (b) => (b / 1e6).toFixed(2) + ' MB';

// CPU=1,4 (the default without NET) slows the page's CPU by each factor in turn, load after load,
// so that a slow spell of the machine hits every factor alike.
const CPUS = (process.env.CPU || (NET ? '1' : '1,4')).split(',').map(Number);
const firstsBy = new Map(CPUS.map((c) => [c, []]));
const firsts = [], toFirst = [], toOffline = [];
for (let i = 0; i < RUNS * CPUS.length; i++) {
  const cpu = CPUS[i % CPUS.length];
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
  if (NET === 'fast3g-page') await page.emulateNetworkConditions(puppeteer.PredefinedNetworkConditions['Fast 3G']);
  if (cpu > 1) await page.emulateCPUThrottling(cpu);
  const from = sent;
  await page.goto(base, { waitUntil: 'load', timeout: 120000 });
  await page.waitForFunction('window.satchel && window.satchel.started', { timeout: 120000, polling: 50 });
  const first = await page.evaluate('window.satchel.firstFrameMs');
  firstsBy.get(cpu).push(first);
  if (cpu === CPUS[0]) firsts.push(first);
  toFirst.push(sent - from);
  await page.waitForFunction(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return !!(r && r.active && r.active.state === 'activated');
  }, { timeout: 120000, polling: 200 });
  toOffline.push(sent - from);
  await context.close();
}
console.log(`${web}, ${{ plain: 'http.server', nostore: 'serve-web.py, no-store' }[process.env.SERVE] || 'serve-web.py'}, ${NET || 'no throttling'}:`);
for (const [cpu, list] of firstsBy)
  console.log(`navigation to the first drawn frame (390x844 @3, CPU x${cpu}, ${RUNS} loads): median ${Math.round(median(list))} ms ` +
              `(min ${Math.round(Math.min(...list))}, max ${Math.round(Math.max(...list))})`);
console.log(`bytes sent: ${MB(median(toFirst))} until the first frame, ${MB(median(toOffline))} until offline play is set up`);
if (NET || process.env.FRAMES === '0') { await browser.close(); proxy.close(); server.kill(); process.exit(0); }

// A store on level 10, made as bench/render.sh makes it, in the rollback-journal mode the
// browser's SQLite (built without WAL) reads.
const tmp = fs.mkdtempSync('/tmp/web-bench-');
execFileSync(path.join(build, 'bin', 'game'), ['--headless', '--quiet', '--content', 'content', '--prefs', `${tmp}/p.sqlite`, '--frames', '1']);
execFileSync('python3', ['-c', `import sqlite3; c = sqlite3.connect('${tmp}/p.sqlite'); c.execute("INSERT OR REPLACE INTO prefs VALUES ('User_Level', 10)"); c.commit(); c.execute('PRAGMA journal_mode = DELETE')`]);
const store = fs.readFileSync(`${tmp}/p.sqlite`);
const context = await browser.createBrowserContext();
const page = await context.newPage();
await page.emulate({ viewport: { width: 360, height: 640, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true } });
await page.goto(base, { waitUntil: 'load' });
await page.waitForFunction('window.satchel && window.satchel.started', { timeout: 30000 });
await page.evaluate((bytes) => new Promise((done) => Module.satchelPutSaved('prefs.sqlite', new Uint8Array(bytes), done)), [...store]);
await page.goto(base + '?arg=--autoplay&arg=--frame-times&arg=/save/frames.txt', { waitUntil: 'load' });
await page.waitForFunction('window.satchel && window.satchel.started', { timeout: 30000 });
const level = await page.evaluate(() => JSON.stringify(window.satchel.dump().assets.LevelManager.state.currentLevel));
// The frame times reach their file when the run ends (the game writes it whole): the level is
// played for PLAY_S seconds (default 15: the autoplayer wins level 10 within them), then ended.
await new Promise((r) => setTimeout(r, Number(process.env.PLAY_S || 15) * 1000));
await page.evaluate(() => window.satchel.quit());
await page.waitForFunction('window.satchel.ended', { timeout: 30000 }).catch(() => {});
let lines = [];
for (let t = 0; t < 20 && lines.length === 0; t++) {
  const text = await page.evaluate(() => Module.satchelReadSaved('frames.txt')) || '';
  lines = text.trim().split('\n').filter(Boolean);
  if (!lines.length) await new Promise((r) => setTimeout(r, 250));
}
const ms = lines.slice(10).map((l) => Number(l.split(' ')[0]));
const draws = lines.slice(10).map((l) => Number(l.split(' ')[1]));
console.log(`frame time on ${level} at 540x960, autoplay, ${ms.length} frames: median ${median(ms).toFixed(2)} ms, ` +
            `95th percentile ${pct(ms, 0.95).toFixed(2)} ms, worst ${Math.max(...ms).toFixed(2)} ms ` +
            `(${(Math.max(...ms) / median(ms)).toFixed(2)}x the median; ${ms.filter((x) => x > 2 * median(ms)).length} frames ` +
            `over twice it), draw calls ${median(draws)}`);
await browser.close();
proxy.close();
server.kill();
fs.rmSync(tmp, { recursive: true });
