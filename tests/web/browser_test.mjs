// Drives Debian's Chromium (headless) on the web edition, served from a
// folder on 127.0.0.1.
//   frames SITE HASHES N   test mode: N scripted frames (SITE/input.txt)
//                          must hash, frame by frame, to the lines of HASHES
//   page SITE SHOT         normal mode: the canvas shows the running demo at
//                          4:3, sharp; clicks lock the pointer and take
//                          balls away and add them; a key ends it, "Start again" restarts
//                          it; the screenshot is written to SHOT; a
//                          hundred short runs leave the heap as it was
//   faults SITES           each SITES/<case>/ holds a site and expected.txt,
//                          the lines the page must report (the desktop
//                          demo's messages), or a sentence the page must
//                          say; init.js, when there, runs before the page
import { chromium } from 'playwright-core';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const [mode, ...args] = process.argv.slice(2);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.txt': 'text/plain' };

function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}

// A static server for one folder, on a free port of 127.0.0.1.
async function serve(root) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^\/+/, '');
    const file = join(root, path || 'index.html');
    if (!file.startsWith(root) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// Chromium with a fresh profile; its sandbox stays on unless we are root.
async function browser() {
  const profile = mkdtempSync(join(tmpdir(), 'quorvex-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    viewport: { width: 1000, height: 800 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const close = async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); };
  return { context, close };
}

async function open(context, url) {
  const page = await context.newPage();
  const console_lines = [];
  page.on('console', (m) => console_lines.push(m.type() + ': ' + m.text()));
  page.on('pageerror', (e) => console_lines.push('pageerror: ' + e.message));
  await page.goto(url);
  return { page, console_lines };
}

const settled = (page, ms = 60000) =>
  page.waitForFunction(() => window.quorvex && ['ended', 'failed', 'refused'].includes(window.quorvex.state),
                       null, { timeout: ms });

async function frames_mode(site, hashes_file, count) {
  const expected = readFileSync(hashes_file, 'utf8').split('\n').filter(Boolean).map((l) => l.split(/\s+/)[0]);
  count = Number(count);
  const { server, url } = await serve(site);
  const { context, close } = await browser();
  try {
    const { page, console_lines } = await open(context, url + `?frames=${count}&input=input.txt`);
    await settled(page, 120000);
    const run = await page.evaluate(() => {
      const q = window.quorvex;
      return { state: q.state, status: q.status, kept: q.frames_kept, run_ms: q.run_ms, messages: q.messages };
    });
    if (run.state !== 'ended' || run.status !== 0) {
      fail(`test run did not end normally: ${JSON.stringify(run)}\n${console_lines.join('\n')}`);
      return;
    }
    if (run.kept !== count) fail(`${run.kept} frames shown, expected ${count}`);
    let differ = 0;
    for (let from = 0; from < count; from += 50) {
      const n = Math.min(50, count - from);
      const bytes = Buffer.from(await page.evaluate(([f, k]) => window.quorvex.frames_base64(f, k), [from, n]), 'base64');
      if (bytes.length !== n * 64000) { fail(`frames ${from}..: ${bytes.length} bytes`); return; }
      for (let i = 0; i < n; ++i) {
        const hash = createHash('sha256').update(bytes.subarray(i * 64000, (i + 1) * 64000)).digest('hex');
        if (hash !== expected[from + i] && ++differ <= 5) console.error(`frame differs: ${from + i}`);
      }
    }
    if (differ) fail(`${differ} of ${count} frames differ`);
    else console.log(`all ${count} frames match`);
    console.log(`test run: ${(run.run_ms / count).toFixed(3)} ms a frame back to back (${run.run_ms.toFixed(0)} ms in all)`);
  } finally {
    await close();
    server.close();
  }
}

// The colours of the canvas's 320x200 pixels, read in the page.
const canvas_pixels = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  return Array.from(c.getContext('2d').getImageData(0, 0, 320, 200).data);
});

// Samples the screenshot at the centre of each frame pixel of the canvas box.
async function sample_screenshot(page, png, box) {
  return page.evaluate(async ([b64, box]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const all = g.getImageData(0, 0, img.width, img.height).data;
    const out = [];
    for (let y = 0; y < 200; ++y)
      for (let x = 0; x < 320; ++x) {
        const sx = Math.floor(box.x + (x + 0.5) * box.width / 320), sy = Math.floor(box.y + (y + 0.5) * box.height / 200);
        const i = (sy * img.width + sx) * 4;
        out.push(all[i], all[i + 1], all[i + 2], 255);
      }
    // The page's background just outside the box, left and right.
    const mid = Math.floor(box.y + box.height / 2);
    const edge = (sx) => Array.from(all.subarray((mid * img.width + sx) * 4, (mid * img.width + sx) * 4 + 3));
    return { out, outside: [edge(Math.max(0, Math.floor(box.x) - 3)), edge(Math.min(img.width - 1, Math.ceil(box.x + box.width) + 2))] };
  }, [png.toString('base64'), box]);
}

// Short scripted runs started again and again from the page: each must end
// normally, and the heap in use after the last must be what it was after
// the second (the first may set up what stays for good).
async function restarts(context, url, count) {
  const { page, console_lines } = await open(context, url + '?frames=2');
  const heap = [];
  for (let i = 0; i < count; ++i) {
    await settled(page, 20000);
    const run = await page.evaluate(() => ({ status: window.quorvex.status, heap: Module._quorvex_web_heap_in_use() }));
    if (run.status !== 0) {
      fail(`run ${i + 1} of ${count} ended with ${run.status}\n${console_lines.join('\n')}`);
      return;
    }
    heap.push(run.heap);
    if (i + 1 < count) await page.evaluate(() => { window.quorvex.state = 'again'; document.querySelector('#note button').click(); });
  }
  if (heap[count - 1] !== heap[1]) fail(`the heap grows as the demo starts again: ${heap[1]} bytes after run 2, ${heap[count - 1]} after run ${count}`);
  else console.log(`${count} runs started from the page, ${heap[1]} bytes of heap in use after each from the second on`);
}

async function page_mode(site, shot) {
  const { server, url } = await serve(site);
  const { context, close } = await browser();
  try {
    const { page, console_lines } = await open(context, url);
    await page.waitForTimeout(4000);
    const q = await page.evaluate(() => ({ ...window.quorvex, frames: null }));
    if (q.state !== 'running' || q.frames_seen < 20) {
      fail(`demo not running after 4 s: ${JSON.stringify(q)}\n${console_lines.join('\n')}`);
      return;
    }
    const box = await page.locator('#canvas').boundingBox();
    const ratio = box.width / box.height;
    if (Math.abs(ratio - 4 / 3) > 0.01) fail(`canvas shown at ${box.width}x${box.height}, not 4:3`);
    if (box.width < 600) fail(`canvas only ${box.width} pixels wide in a 1000x800 page`);
    if (await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).imageRendering) !== 'pixelated')
      fail('the canvas is not drawn with sharp pixels');

    // The picture held still while the shot is taken: the shot must show it.
    await page.evaluate(() => { Module.hold = true; });
    await page.waitForTimeout(200);
    {
      const before = await canvas_pixels(page);
      const png = await page.screenshot();
      await page.evaluate(() => { Module.hold = false; });
      writeFileSync(shot, png);
      const colours = new Set(), lit = { n: 0 };
      for (let i = 0; i < before.length; i += 4) {
        const rgb = before[i] << 16 | before[i + 1] << 8 | before[i + 2];
        colours.add(rgb);
        if (rgb !== 0) ++lit.n;
      }
      if (colours.size < 16 || lit.n < 64000 / 50)
        fail(`the picture looks blank: ${colours.size} colours, ${lit.n} lit pixels`);
      const { out, outside } = await sample_screenshot(page, png, box);
      let same = 0;
      for (let i = 0; i < out.length; i += 4)
        if ([0, 1, 2].every((c) => Math.abs(out[i + c] - before[i + c]) <= 2)) ++same;
      if (same < 64000 * 0.98) fail(`the screenshot shows the frame at 4:3 in only ${same} of 64000 pixels`);
      for (const px of outside)
        if (px.join() !== '32,32,32') fail(`outside the canvas the page is ${px}, not its background`);
      console.log(`screenshot: canvas ${box.width}x${box.height}, ${colours.size} colours, ${lit.n} lit pixels, ` +
                  `${same} of 64000 frame pixels found in place`);
    }

    // Work per frame, averaged each second; the first second warms up.
    const costs = q.costs.slice(1).sort((a, b) => a - b);
    const median = costs[Math.floor(costs.length / 2)];
    console.log(`start-up to first frame: ${q.first_frame_ms.toFixed(0)} ms; work per frame, each second: ` +
                q.costs.map((c) => c.toFixed(2)).join(' ') + ` ms (median ${median.toFixed(2)})`);
    // A figure to read, not a verdict: the machine is shared, and a busy
    // moment would fail a timed check with nothing wrong.
    if (!(median < 2)) console.log(`NOTE: ${median.toFixed(2)} ms a frame, not under the 2 ms aimed for`);

    // The mouse as a person uses it: a click locks the pointer to the
    // picture, right clicks take every ball away (and open no menu), left
    // clicks bring balls back.
    {
      const lit = () => canvas_pixels(page).then((p) => {
        let n = 0;
        for (let i = 0; i < p.length; i += 4) if (p[i] | p[i + 1] | p[i + 2]) ++n;
        return n;
      });
      const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      const click = async (button, times) => {
        for (let i = 0; i < times; ++i) {
          await page.mouse.click(middle.x, middle.y, { button });
          await page.waitForTimeout(150);
        }
        await page.waitForTimeout(500);
        return lit();
      };
      const none = await click('right', 17);
      const locked = await page.evaluate(() => document.pointerLockElement && document.pointerLockElement.id);
      const menu = await page.evaluate(() =>
        document.getElementById('canvas').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
      const some = await click('left', 3);
      if (locked !== 'canvas') fail(`a click did not lock the pointer to the canvas (${locked})`);
      if (none !== 0) fail(`after seventeen right clicks ${none} pixels are still lit`);
      if (!(some > 100)) fail(`three left clicks on an empty picture: ${some} lit pixels`);
      if (menu) fail('the right button opens the browser\'s menu over the picture');
      console.log(`pointer locked to the canvas; no lit pixels after seventeen right clicks, ${some} after three left`);
    }

    // Any key ends the run; the page says so and starts it again on request.
    await page.keyboard.press('x');
    await settled(page, 5000);
    const note = await page.locator('#note').innerText();
    if (!/ended/.test(note)) fail(`after a key the page says "${note}"`);
    await page.locator('#note button').click();
    await page.waitForTimeout(1500);
    const again = await page.evaluate(() => ({ state: window.quorvex.state, seen: window.quorvex.frames_seen }));
    if (again.state !== 'running' || again.seen < 10) fail(`"Start again" did not restart: ${JSON.stringify(again)}`);
    else console.log('a key ended the run; "Start again" restarted it');

    await restarts(context, url, 100);
  } finally {
    await close();
    server.close();
  }
}

async function faults_mode(sites) {
  for (const name of readdirSync(sites).sort()) {
    const dir = join(sites, name);
    const expected = readFileSync(join(dir, 'expected.txt'), 'utf8').split('\n').filter(Boolean);
    const { server, url } = await serve(join(dir, 'site'));
    const { context, close } = await browser();
    try {
      if (existsSync(join(dir, 'init.js'))) await context.addInitScript({ path: join(dir, 'init.js') });
      const { page, console_lines } = await open(context, url + (existsSync(join(dir, 'query.txt')) ? readFileSync(join(dir, 'query.txt'), 'utf8').trim() : ''));
      await settled(page, 30000).catch(() => {});
      const text = await page.locator('body').innerText();
      const missing = expected.filter((line) => !text.includes(line));
      const in_console = expected.filter((line) => line.startsWith('quorvex:') && !console_lines.some((c) => c.includes(line)));
      if (missing.length) fail(`${name}: the page lacks ${JSON.stringify(missing)}; it says:\n${text}`);
      else if (in_console.length) fail(`${name}: the console lacks ${JSON.stringify(in_console)}`);
      else console.log(`${name}: ${expected.join(' / ')}`);
    } finally {
      await close();
      server.close();
    }
  }
}

try {
  if (mode === 'frames') await frames_mode(...args);
  else if (mode === 'page') await page_mode(...args);
  else if (mode === 'faults') await faults_mode(...args);
  else fail('usage: browser_test.mjs frames|page|faults ...');
} catch (e) {
  fail(e.stack || String(e));
}
