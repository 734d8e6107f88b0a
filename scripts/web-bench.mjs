// The page's figures in headless chromium (SwiftShader), beside bench/render.sh's desktop ones:
//   node scripts/web-bench.mjs [BUILD]     (after `make web`; BUILD defaults to build)
// - navigation to the first drawn frame, as a phone (390 x 844, DPR 3), median of RUNS loads;
// - frame time (update + draw + GPU finish) on level 10, the heaviest, at 540 x 960 device pixels,
//   played by --autoplay, median and 95th percentile over 600 frames.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';

const build = path.resolve(process.argv[2] || 'build');
const web = path.join(build, 'web');
const require = createRequire(path.join(build, 'web-tools', 'node_modules', 'noop.js'));
const puppeteer = require('puppeteer-core');
const RUNS = Number(process.env.RUNS || 7);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const file = path.join(web, url.pathname === '/' ? 'index.html' : url.pathname.slice(1));
  if (!file.startsWith(web) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--no-first-run'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: 'new', args });
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor((s.length - 1) / 2)]; };
const pct = (a, p) => { const s = [...a].sort((x, y) => x - y); return s[Math.min(s.length - 1, Math.floor(s.length * p))]; };

const firsts = [];
for (let i = 0; i < RUNS; i++) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForFunction('window.satchel && window.satchel.started', { timeout: 30000 });
  firsts.push(await page.evaluate('window.satchel.firstFrameMs'));
  await context.close();
}
console.log(`navigation to the first drawn frame (390x844 @3, ${RUNS} loads): median ${Math.round(median(firsts))} ms ` +
            `(min ${Math.round(Math.min(...firsts))}, max ${Math.round(Math.max(...firsts))}; target <= 2000 ms)`);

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
let lines = [];
for (let t = 0; t < 60 && lines.length < 610; t++) {
  await new Promise((r) => setTimeout(r, 500));
  const text = await page.evaluate(() => Module.satchelReadSaved('frames.txt')) || '';
  lines = text.trim().split('\n').filter(Boolean);
}
const ms = lines.slice(10).map((l) => Number(l.split(' ')[0]));
const draws = lines.slice(10).map((l) => Number(l.split(' ')[1]));
console.log(`frame time on ${level} at 540x960, autoplay, ${ms.length} frames: median ${median(ms).toFixed(2)} ms, ` +
            `95th percentile ${pct(ms, 0.95).toFixed(2)} ms, draw calls ${median(draws)}`);
await browser.close();
server.close();
fs.rmSync(tmp, { recursive: true });
