// Drives Debian's Chromium (headless) on the web edition, served from a
// folder on 127.0.0.1 by scripts/serve-web.py (what `make serve` runs).
//   frames SITE HASHES N   test mode: N scripted frames (SITE/input.txt)
//                          must hash, frame by frame, to the lines of HASHES
//   page SITE SHOT         a desktop with a mouse: the running demo at 4:3,
//                          sharp (the screenshot written to SHOT); what a
//                          first visit fetches, compressed; the click that
//                          locks the pointer, right clicks and left ones;
//                          the mouse steering the light; keys that do not end
//                          the demo (modifiers, F for full screen), one that
//                          does, the last frame dimmed, "Start again", a
//                          hundred restarts with a flat heap; the progress
//                          line on a slow network
//   touch SITE SHOT        a phone (375x667 at scale 3, touch): the controls
//                          line and buttons, taps and two-finger taps, the
//                          buttons, a drag steering the light, a swipe that
//                          stays on the page, full screen and the end button
//   layout SITE            the picture at 4:3 inside the window at every size,
//                          still when the line under it changes, and in full
//                          screen with black bars, back in place after it
//   faults SITES           each SITES/<case>/ holds a site and expected.txt,
//                          the lines the page must show (a start failure's
//                          sentence, or the desktop demo's messages);
//                          init.js runs before the page, query.txt is added
//                          to its address, abort.txt / stall.txt name a file
//                          whose fetch fails / never answers
//   offline SITE WEB       installable (manifest, service worker, icons); a
//                          second visit with the server gone runs the demo; a
//                          new build (WEB sealed again, changed) replaces the
//                          kept copy
//   serve SITE             the server: compressed copies with their headers
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync, utimesSync, statSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

const [mode, ...args] = process.argv.slice(2);
const source = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const server_script = join(source, 'scripts', 'serve-web.py');

function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// scripts/serve-web.py on ROOT, on a free port unless one is given. Its log
// (one line a request: status, body bytes, coding) is kept for the test.
async function serve(root, port = 0) {
  const child = spawn('python3', [server_script, root, String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  const log = [];
  let rest = '';
  child.stderr.on('data', (d) => {
    rest += d;
    const lines = rest.split('\n');
    rest = lines.pop();
    log.push(...lines);
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve(out.split('\n')[0].trim());
    });
    child.on('exit', (code) => reject(new Error(`serve-web.py exited with ${code}: ${log.join('\n')}${rest}`)));
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const close = () => {
    child.kill();
    return exited;
  };
  return { url, log, close, port: Number(new URL(url).port) };
}

// The requests of a server's log: { path, status, bytes, coding }.
const requests = (log) => log.map((l) => /"(\w+) (\S+) HTTP\/[\d.]+" (\d+) (\d+) (\S+)$/.exec(l)).filter(Boolean)
  .map((m) => ({ method: m[1], path: m[2], status: Number(m[3]), bytes: Number(m[4]), coding: m[5] }));

// Chromium with a fresh profile; its sandbox stays on unless we are root.
async function browser(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'quorvex-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    viewport: { width: 1000, height: 800 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    ...options,
  });
  const close = async () => { await context.close(); rmSync(profile, { recursive: true, force: true }); };
  return { context, close };
}
const phone = { viewport: { width: 375, height: 667 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const sideways = (width, height) => ({ viewport: { width, height }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });

// The input the demo took in the run shown, as the recorder's script.
const recorded = (page) => page.evaluate(() => Module.UTF8ToString(Module._quorvex_web_script()));
// The balls shown after the frames of SCRIPT, by the demo's button rule: a
// press of the left or the right button alone counts when the frame before
// had no button down (six at the start, 0 to 16).
function balls_after(script, balls = 6) {
  let armed = true;
  for (const l of script.split('\n')) {
    if (!l || l === 'key') continue;
    const buttons = Number(l.split(' ')[0]);
    if (buttons === 0) armed = true;
    else if (armed && (buttons === 1 || buttons === 2)) {
      balls = Math.max(0, Math.min(16, balls + (buttons === 1 ? 1 : -1)));
      armed = false;
    }
  }
  return balls;
}
// The box of a locator wholly inside the window.
async function inside(page, locator, what) {
  const box = await locator.boundingBox();
  const { width, height } = page.viewportSize();
  if (!box || box.x < -0.5 || box.y < -0.5 || box.x + box.width > width + 0.5 || box.y + box.height > height + 0.5) {
    fail(`${what}: ${JSON.stringify(box)} is not inside the ${width}x${height} window`);
    return null;
  }
  return box;
}

async function open(context, url) {
  const page = context.pages()[0] || await context.newPage();
  const console_lines = [];
  page.on('console', (m) => console_lines.push(m.type() + ': ' + m.text()));
  page.on('pageerror', (e) => console_lines.push('pageerror: ' + e.message));
  await page.goto(url);
  return { page, console_lines };
}

const settled = (page, ms = 60000) =>
  page.waitForFunction(() => window.quorvex && ['ended', 'failed'].includes(window.quorvex.state),
                       null, { timeout: ms });
const running = (page, frames = 10, ms = 20000) =>
  page.waitForFunction((n) => window.quorvex && window.quorvex.state === 'running' && window.quorvex.frames_seen >= n,
                       frames, { timeout: ms });
const state = (page) => page.evaluate(() => window.quorvex.state);
const note_text = (page) => page.locator('#note').innerText();

async function frames_mode(site, hashes_file, count) {
  const expected = readFileSync(hashes_file, 'utf8').split('\n').filter(Boolean).map((l) => l.split(/\s+/)[0]);
  count = Number(count);
  const server = await serve(site);
  const { context, close } = await browser();
  try {
    const { page, console_lines } = await open(context, server.url + `?frames=${count}&input=input.txt`);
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
    await server.close();
  }
}

// The colours of the canvas's 320x200 pixels, read in the page.
const canvas_pixels = (page) => page.evaluate(() => {
  const c = document.getElementById('canvas');
  return Array.from(c.getContext('2d').getImageData(0, 0, 320, 200).data);
});
const lit = (page) => canvas_pixels(page).then((p) => {
  let n = 0;
  for (let i = 0; i < p.length; i += 4) if (p[i] | p[i + 1] | p[i + 2]) ++n;
  return n;
});

// Which side of the balls the light is on, over ten frames a tenth of a
// second apart: the mean change in brightness from each lit pixel to the
// lit pixel three to its right (x) and three below it (y). Negative x: lit
// from the left.
const light_side = (page) => page.evaluate(async () => {
  const g = document.getElementById('canvas').getContext('2d');
  let gx = 0, gy = 0, n = 0;
  for (let f = 0; f < 10; ++f) {
    const d = g.getImageData(0, 0, 320, 200).data;
    const lum = (i) => d[i] * 0.3 + d[i + 1] * 0.59 + d[i + 2] * 0.11;
    for (let y = 0; y < 197; ++y)
      for (let x = 0; x < 317; ++x) {
        const i = (y * 320 + x) * 4, l = lum(i), r = lum(i + 12), b = lum(i + 320 * 12);
        if (!l || !r || !b) continue;
        gx += r - l;
        gy += b - l;
        ++n;
      }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return { x: gx / n, y: gy / n, n };
});
const side_text = (s) => `(${s.x.toFixed(2)}, ${s.y.toFixed(2)})`;

// Steering by MOVE (which turns the light by half a turn sideways) must take
// the light from one side of the balls to the other; with no move it stays.
async function check_steering(page, what, move) {
  const before = await light_side(page), still = await light_side(page);
  await move();
  await page.waitForTimeout(200);
  const after = await light_side(page);
  if (!(Math.sign(before.x) === Math.sign(still.x) && Math.abs(before.x) > 1))
    fail(`${what}: the light's side is not steady with no input: ${side_text(before)} then ${side_text(still)}`);
  if (!(Math.sign(after.x) !== Math.sign(before.x) && Math.abs(after.x - before.x) > 2))
    fail(`${what}: the light did not swing round: ${side_text(before)} before, ${side_text(after)} after`);
  else console.log(`${what}: the light swung from ${side_text(before)} to ${side_text(after)} (steady at ${side_text(still)} with no input)`);
}

// Samples the screenshot at the centre of each frame pixel of the canvas box.
async function sample_screenshot(page, png, box, scale = 1) {
  return page.evaluate(async ([b64, box, scale]) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const all = g.getImageData(0, 0, img.width, img.height).data;
    const at = (x, y) => {
      const i = (Math.floor(y * scale) * img.width + Math.floor(x * scale)) * 4;
      return [all[i], all[i + 1], all[i + 2]];
    };
    const out = [];
    for (let y = 0; y < 200; ++y)
      for (let x = 0; x < 320; ++x) out.push(...at(box.x + (x + 0.5) * box.width / 320, box.y + (y + 0.5) * box.height / 200), 255);
    // Just outside the box, left, right, above and below (where inside the window).
    const mid_x = box.x + box.width / 2, mid_y = box.y + box.height / 2, w = img.width / scale, h = img.height / scale;
    const around = [[box.x - 3, mid_y], [box.x + box.width + 2, mid_y], [mid_x, box.y - 3], [mid_x, box.y + box.height + 2]]
      .filter(([x, y]) => x >= 0 && y >= 0 && x < w && y < h).map(([x, y]) => at(x, y));
    return { out, around };
  }, [png.toString('base64'), box, scale]);
}

// The picture's box: 4:3 and wholly inside the window.
async function check_box(page, what) {
  const box = await page.locator('#canvas').boundingBox();
  const { width, height } = page.viewportSize();
  const ratio = box.width / box.height;
  if (Math.abs(ratio - 4 / 3) > 0.01) fail(`${what}: the picture is ${box.width}x${box.height}, ${ratio.toFixed(3)}:1, not 4:3`);
  if (box.x < -0.5 || box.y < -0.5 || box.x + box.width > width + 0.5 || box.y + box.height > height + 0.5)
    fail(`${what}: the picture at ${JSON.stringify(box)} is not inside the ${width}x${height} window`);
  return box;
}
const same_box = (a, b) => ['x', 'y', 'width', 'height'].every((k) => Math.abs(a[k] - b[k]) < 0.02);

// Short scripted runs started again and again from the page: each must end
// normally, and the heap in use after the last must be what it was after
// the tenth. The first runs may set up what stays for good, and the
// allocator hands the blocks that live from one run to the next (the input
// script, the last error's text) slack that depends on where they land,
// which settles within a few runs; a leak of any size grows every run.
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
  const settled_run = 10;
  if (heap[count - 1] !== heap[settled_run - 1])
    fail(`the heap grows as the demo starts again: ${heap[settled_run - 1]} bytes after run ${settled_run}, ${heap[count - 1]} after run ${count}`);
  else console.log(`${count} runs started from the page, ${heap[settled_run - 1]} bytes of heap in use after run ${settled_run} and after run ${count}` +
                   ` (${heap.slice(0, settled_run).join(', ')} after the first ${settled_run})`);
}

// What the visit fetched by the server's log: every answer, the bytes sent.
function first_visit(log) {
  const all = requests(log);
  const sent = all.filter((r) => r.status === 200);
  const bytes = sent.reduce((n, r) => n + r.bytes, 0);
  return { all, sent, bytes };
}

async function page_mode(site, shot) {
  const server = await serve(site);
  const { context, close } = await browser();
  try {
    const { page, console_lines } = await open(context, server.url);
    await page.waitForTimeout(4000);
    const q = await page.evaluate(() => ({ ...window.quorvex, frames: null }));
    if (q.state !== 'running' || q.frames_seen < 20) {
      fail(`demo not running after 4 s: ${JSON.stringify(q)}\n${console_lines.join('\n')}`);
      return;
    }
    const box = await check_box(page, '1000x800');
    if (box.width < 600) fail(`canvas only ${box.width} pixels wide in a 1000x800 page`);
    if (await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).imageRendering) !== 'pixelated')
      fail('the canvas is not drawn with sharp pixels');
    if (!/Click the picture.*F: full screen/.test(await note_text(page))) fail(`the line under the picture says "${await note_text(page)}"`);

    // The first visit, by the server's log, once the service worker has
    // kept its copy: under 300 KB, the program's files compressed, and no
    // file missing (the favicon included).
    {
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForTimeout(500);
      const visit = first_visit(server.log);
      const plain = visit.sent.filter((r) => /\.(js|wasm|data|html)$|\/$/.test(r.path) && r.coding === 'identity');
      const failed = visit.all.filter((r) => r.status >= 400);
      if (plain.length) fail(`sent uncompressed: ${plain.map((r) => r.path).join(' ')}`);
      if (failed.length) fail(`the first visit asked for files the site lacks: ${failed.map((r) => r.path + ' ' + r.status).join(', ')}`);
      if (!(visit.bytes < 300 * 1024)) fail(`the first visit fetched ${visit.bytes} bytes`);
      console.log(`first visit: ${visit.bytes} bytes in ${visit.sent.length} answers (` +
                  visit.sent.map((r) => `${r.path} ${r.bytes} ${r.coding}`).join(', ') +
                  `), ${visit.all.length - visit.sent.length} revalidated (304)`);
    }

    // The picture held still while the shot is taken: the shot must show it.
    await page.evaluate(() => { Module.hold = true; });
    await page.waitForTimeout(200);
    {
      const before = await canvas_pixels(page);
      const png = await page.screenshot();
      await page.evaluate(() => { Module.hold = false; });
      writeFileSync(shot, png);
      const colours = new Set();
      let lit_n = 0;
      for (let i = 0; i < before.length; i += 4) {
        const rgb = before[i] << 16 | before[i + 1] << 8 | before[i + 2];
        colours.add(rgb);
        if (rgb !== 0) ++lit_n;
      }
      if (colours.size < 16 || lit_n < 64000 / 50)
        fail(`the picture looks blank: ${colours.size} colours, ${lit_n} lit pixels`);
      const { out, around } = await sample_screenshot(page, png, box);
      let same = 0;
      for (let i = 0; i < out.length; i += 4)
        if ([0, 1, 2].every((c) => Math.abs(out[i + c] - before[i + c]) <= 2)) ++same;
      if (same < 64000 * 0.98) fail(`the screenshot shows the frame at 4:3 in only ${same} of 64000 pixels`);
      for (const px of around.slice(0, 2))
        if (px.join() !== '32,32,32') fail(`outside the canvas the page is ${px}, not its background`);
      console.log(`screenshot: canvas ${box.width}x${box.height}, ${colours.size} colours, ${lit_n} lit pixels, ` +
                  `${same} of 64000 frame pixels found in place`);
    }

    // Work per frame, averaged each second; the first second warms up.
    const costs = q.costs.slice(1).sort((a, b) => a - b);
    const median = costs[Math.floor(costs.length / 2)];
    console.log(`start-up to first frame: ${q.first_frame_ms.toFixed(0)} ms; work per frame, each second: ` +
                q.costs.map((c) => c.toFixed(2)).join(' ') + ` ms (median ${median.toFixed(2)})`);
    // Figures to read, not verdicts: the machine is shared, and a busy
    // moment would fail a timed check with nothing wrong.
    if (!(median < 2)) console.log(`NOTE: ${median.toFixed(2)} ms a frame, not under the 2 ms aimed for`);
    if (!(q.first_frame_ms < 300)) console.log(`NOTE: first frame after ${q.first_frame_ms.toFixed(0)} ms, not under the 300 aimed for`);

    // The mouse as a person uses it: the first click only locks the pointer
    // to the picture; then six right clicks take the six balls of the start
    // away (the fifth leaves one) and open no menu, and left clicks bring
    // balls back.
    const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    {
      const click = async (button, times) => {
        for (let i = 0; i < times; ++i) {
          await page.mouse.click(middle.x, middle.y, { button });
          await page.waitForTimeout(150);
        }
        await page.waitForTimeout(500);
        return lit(page);
      };
      await click('right', 1);
      const locked = await page.evaluate(() => document.pointerLockElement && document.pointerLockElement.id);
      const one = await click('right', 5);
      const none = await click('right', 1);
      const menu = await page.evaluate(() =>
        document.getElementById('canvas').dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
      const some = await click('left', 3);
      if (locked !== 'canvas') fail(`a click did not lock the pointer to the canvas (${locked})`);
      if (!(one > 0)) fail('the click that locked the pointer also took a ball away: five more right clicks left none');
      if (none !== 0) fail(`after six right clicks ${none} pixels are still lit`);
      if (!(some > 100)) fail(`three left clicks on an empty picture: ${some} lit pixels`);
      if (menu) fail('the right button opens the browser\'s menu over the picture');
      console.log(`the locking click only locked; ${one} lit pixels after five right clicks, none after six, ${some} after three left`);
      await click('left', 13);
    }

    // The pointer locked, the mouse moved sideways swings the light round.
    await check_steering(page, 'mouse', async () => {
      for (let i = 1; i <= 20; ++i) {
        await page.mouse.move(middle.x + i * 15.7, middle.y);
        await page.waitForTimeout(10);
      }
    });
    await page.evaluate(() => document.exitPointerLock());

    // Keys that are not the demo's: modifiers alone, and F for full screen
    // (a 4:3 picture between black bars), F again to leave it.
    {
      for (const key of ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'F11']) await page.keyboard.press(key);
      await page.keyboard.press('f');
      await page.waitForTimeout(600);
      const full = await page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
      const shown = await page.locator('#canvas').boundingBox();
      await page.keyboard.press('f');
      await page.waitForTimeout(600);
      const after = await page.evaluate(() => ({ full: document.fullscreenElement, state: window.quorvex.state }));
      const back = await page.locator('#canvas').boundingBox();
      // Escape leaves full screen too, and only that.
      await page.keyboard.press('f');
      await page.waitForTimeout(600);
      await page.keyboard.press('Escape');
      await page.waitForTimeout(600);
      const escaped = await page.evaluate(() => ({ full: document.fullscreenElement, state: window.quorvex.state }));
      if (escaped.full !== null || escaped.state !== 'running') fail(`Escape in full screen: ${JSON.stringify(escaped)}`);
      if (full !== 'view') fail(`F did not show the demo full screen (${full})`);
      else if (Math.abs(shown.width / shown.height - 4 / 3) > 0.01) fail(`full screen shows the picture at ${shown.width}x${shown.height}`);
      if (after.full !== null) fail('F again did not leave full screen');
      if (!same_box(back, box)) fail(`after full screen the picture is at ${JSON.stringify(back)}, not ${JSON.stringify(box)}`);
      if (after.state !== 'running') fail(`modifier keys, F11 or F ended the demo (${after.state})`);
      else console.log(`Shift, Control, Alt, Meta, Caps Lock and F11 left the demo running; F showed it full screen at ${shown.width}x${shown.height}, F again or Escape brought the page back`);
    }

    // Any other key ends the run: the last frame dimmed, the page says so
    // and starts it again on request.
    await page.keyboard.press('x');
    await settled(page, 5000);
    {
      const note = await note_text(page);
      if (!/ended/.test(note)) fail(`after a key the page says "${note}"`);
      const after = await check_box(page, 'ended');
      if (!same_box(after, box)) fail(`the picture moved when the line changed: ${JSON.stringify(box)} to ${JSON.stringify(after)}`);
      await page.waitForTimeout(600);  // the dimming's transition
      const frame = await canvas_pixels(page);
      const { out } = await sample_screenshot(page, await page.screenshot(), box);
      let canvas_sum = 0, shown_sum = 0;
      for (let i = 0; i < out.length; i += 4)
        for (let c = 0; c < 3; ++c) { canvas_sum += frame[i + c]; shown_sum += out[i + c]; }
      const ratio = shown_sum / canvas_sum;
      if (!(canvas_sum > 0 && ratio < 0.6)) fail(`the last frame is not dimmed at the end: shown at ${ratio.toFixed(2)} of its brightness`);
      else console.log(`at the end the last frame is shown at ${ratio.toFixed(2)} of its brightness`);
    }
    await page.locator('#note button').click();
    await page.waitForTimeout(1500);
    const again = await page.evaluate(() => ({ state: window.quorvex.state, seen: window.quorvex.frames_seen,
                                               dimmed: document.getElementById('canvas').classList.contains('ended') }));
    if (again.state !== 'running' || again.seen < 10 || again.dimmed) fail(`"Start again" did not restart: ${JSON.stringify(again)}`);
    else console.log('a key ended the run; "Start again" restarted it');

    await restarts(context, server.url, 100);
  } finally {
    await close();
    await server.close();
  }
  await slow_network(site);
}

// On a slow network (400 kbit/s) the line under the picture counts the bytes
// come in, of their total, and the demo then runs.
async function slow_network(site) {
  const server = await serve(site);
  const { context, close } = await browser();
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions',
                   { offline: false, latency: 40, downloadThroughput: 400000 / 8, uploadThroughput: 400000 / 8 });
    const seen = [];
    const start = Date.now();
    page.goto(server.url).catch(() => {});
    while (Date.now() - start < 30000) {
      const line = await page.locator('#note').innerText().catch(() => '');
      if (line && seen[seen.length - 1] !== line) seen.push(line);
      if (await page.evaluate(() => window.quorvex && window.quorvex.state).catch(() => null) === 'running') break;
      await sleep(50);
    }
    const counts = seen.map((l) => /^Loading the demo… (\d+) KB of (\d+) KB$/.exec(l)).filter(Boolean).map((m) => [+m[1], +m[2]]);
    const total = counts.length ? counts[counts.length - 1][1] : 0;
    const rising = counts.every((c, i) => i === 0 || c[0] >= counts[i - 1][0]);
    const st = await state(page);
    if (st !== 'running') fail(`on a slow network the demo is not running after 30 s (${st}): ${seen.join(' | ')}`);
    if (counts.length < 4 || !rising || counts.some((c) => c[1] !== total) || !(total > 100))
      fail(`on a slow network the progress line said: ${seen.join(' | ')}`);
    else console.log(`slow network: ${counts.length} progress lines, from "${seen[0]}" to "${seen[seen.length - 2]}", then running after ${((Date.now() - start) / 1000).toFixed(1)} s`);
  } finally {
    await close();
    await server.close();
  }
}

// Touches on the screen, through the browser's own touch input.
function touch_screen(context, page) {
  let cdp = null;
  const send = async (type, touchPoints) => {
    cdp = cdp || await context.newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  };
  return {
    async tap(points) {
      await send('touchStart', points.map(([x, y], id) => ({ x, y, id })));
      await sleep(40);
      await send('touchEnd', []);
    },
    // Two fingers moving apart (a zoom on a page that allows it).
    async spread([x, y]) {
      await send('touchStart', [{ x: x - 20, y, id: 1 }, { x: x + 20, y, id: 2 }]);
      for (let i = 1; i <= 20; ++i) {
        await send('touchMove', [{ x: x - 20 - i * 4, y, id: 1 }, { x: x + 20 + i * 4, y, id: 2 }]);
        await sleep(16);
      }
      await send('touchEnd', []);
    },
    async drag([x0, y0], [dx, dy], steps = 20) {
      await send('touchStart', [{ x: x0, y: y0 }]);
      for (let i = 1; i <= steps; ++i) {
        await send('touchMove', [{ x: x0 + dx * i / steps, y: y0 + dy * i / steps }]);
        await sleep(8);
      }
      await send('touchEnd', []);
    },
  };
}

async function touch_mode(site, shot) {
  const server = await serve(site);
  const { context, close } = await browser(phone);
  try {
    // A page before it in the history: a swipe must not go back to it.
    const page = context.pages()[0] || await context.newPage();
    await page.goto(server.url + 'favicon.ico');
    const { console_lines } = await open(context, server.url);
    await running(page, 20).catch(() => fail(`the demo is not running on the phone\n${console_lines.join('\n')}`));
    const box = await check_box(page, 'phone');
    const line = await note_text(page);
    if (!/Drag on the picture.*Tap.*two-finger tap/.test(line)) fail(`on a touch screen the line under the picture says "${line}"`);
    const pad = {};
    for (const id of ['add', 'remove', 'end', 'full', 'share']) {
      pad[id] = await page.locator('#' + id).boundingBox();
      if (!pad[id] || pad[id].y + pad[id].height > 667 || !await page.locator('#' + id).isVisible())
        fail(`the ${id} button is not on the screen: ${JSON.stringify(pad[id])}`);
      else if (pad[id].height < 44) fail(`the ${id} button is ${pad[id].height} pixels tall, small for a finger`);
    }
    const touch_action = await page.evaluate(() => getComputedStyle(document.getElementById('canvas')).touchAction);
    if (touch_action !== 'none') fail(`the picture's touch-action is ${touch_action}`);
    await page.screenshot({ path: shot });
    console.log(`phone: picture ${box.width}x${box.height} at ${box.y}, "${line}", buttons ${Object.keys(pad).join(' ')}; screenshot ${shot}`);

    const screen = touch_screen(context, page);
    const centre = [box.x + box.width / 2, box.y + box.height / 2];
    const two = [[centre[0] - 40, centre[1]], [centre[0] + 40, centre[1]]];
    const repeat = async (times, action) => {
      for (let i = 0; i < times; ++i) {
        await action();
        await page.waitForTimeout(150);
      }
      await page.waitForTimeout(400);
      return lit(page);
    };
    // Sixteen two-finger taps take every ball away; one tap brings exactly
    // one back (one two-finger tap takes it again); the buttons do the same.
    const none = await repeat(16, () => screen.tap(two));
    const one = await repeat(1, () => screen.tap([centre]));
    const none_again = await repeat(1, () => screen.tap(two));
    const by_button = await repeat(2, () => page.locator('#add').tap());
    const none_by_button = await repeat(2, () => page.locator('#remove').tap());
    const locked = await page.evaluate(() => document.pointerLockElement !== null);
    if (none !== 0) fail(`sixteen two-finger taps left ${none} lit pixels`);
    if (!(one > 0) || none_again !== 0) fail(`a tap then a two-finger tap on an empty picture: ${one} then ${none_again} lit pixels`);
    if (!(by_button > 0) || none_by_button !== 0) fail(`two "Ball +" then two "Ball −": ${by_button} then ${none_by_button} lit pixels`);
    if (locked) fail('a tap locked the pointer');
    console.log(`touch: no lit pixels after sixteen two-finger taps, ${one} after a tap, none after a two-finger tap; ` +
                `the buttons: ${by_button}, then none`);

    // Quick taps each count: the page hands the demo one press every other
    // frame. Eight taps on Ball + 70 ms apart on an empty picture add eight
    // balls, twenty on Ball − take them all away again (the demo's rule read
    // from the input it took, frame by frame).
    {
      const quick = async (id, times) => {
        for (let i = 0; i < times; ++i) {
          await page.locator('#' + id).tap();
          await page.waitForTimeout(70);
        }
        await page.waitForTimeout(2000);
        return { balls: balls_after(await recorded(page)), lit: await lit(page) };
      };
      const eight = await quick('add', 8), none = await quick('remove', 20);
      if (eight.balls !== 8 || !(eight.lit > 0)) fail(`eight quick taps on Ball + from none: ${eight.balls} balls (${eight.lit} lit pixels)`);
      if (none.balls !== 0 || none.lit !== 0) fail(`twenty quick taps on Ball −: ${none.balls} balls left (${none.lit} lit pixels)`);
      else console.log(`eight taps on Ball + 70 ms apart: ${eight.balls} balls; twenty on Ball −: none left`);
    }
    await repeat(16, () => screen.tap([centre]));

    // A drag of 314 pixels sideways turns the light by half a turn, as that much mouse motion does.
    await check_steering(page, 'touch drag', () => screen.drag([box.x + 30, box.y + box.height / 2], [314, 0]));

    // The swipe that took the browser back a page.
    await screen.drag([40, 290], [260, 0], 10);
    await page.waitForTimeout(1500);
    const after_swipe = { url: page.url(), state: await state(page).catch(() => 'gone') };
    if (after_swipe.url !== server.url || after_swipe.state !== 'running') fail(`a sideways swipe left the demo: ${JSON.stringify(after_swipe)}`);
    else console.log('a sideways swipe across the picture stayed on the page, the demo running');

    // Full screen from its button: 4:3 between black bars, the buttons still
    // there; the end button ends the demo and brings the page back.
    await page.locator('#full').tap();
    await page.waitForTimeout(600);
    const full = await page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
    const shown = await check_box(page, 'phone, full screen');
    const end_box = await page.locator('#end').boundingBox();
    const png = await page.screenshot();
    const { around } = await sample_screenshot(page, png, shown, 3);
    if (full !== 'view') fail(`the full screen button did not show the demo full screen (${full})`);
    if (!(Math.abs(shown.width - 375) < 0.5)) fail(`full screen on the phone shows the picture ${shown.width} wide`);
    if (!around.length || around.some((px) => px.join() !== '0,0,0')) fail(`around the picture in full screen: ${JSON.stringify(around)}, not black`);
    if (!end_box) fail('no end button in full screen');
    else await page.locator('#end').tap();
    await settled(page, 5000).catch(() => {});
    const ended = await page.evaluate(() => ({ state: window.quorvex.state, full: document.fullscreenElement !== null }));
    const note = await note_text(page);
    if (ended.state !== 'ended' || ended.full || !/ended/.test(note)) fail(`the end button in full screen: ${JSON.stringify(ended)}, "${note}"`);
    else console.log(`full screen: ${shown.width}x${shown.height} between black bars; the end button ended the demo and left full screen: "${note}"`);
    await page.locator('#note button').tap();
    await running(page, 5, 5000).catch(() => fail('"Start again" did not restart the demo on the phone'));
  } finally {
    await close();
    await server.close();
  }  await sideways_phones(site, dirname(shot));
}

async function layout_mode(site) {
  const server = await serve(site);
  const { context, close } = await browser();
  try {
    const { page } = await open(context, server.url);
    await running(page);
    const sizes = [[1000, 800], [1024, 700], [1920, 1080], [400, 300], [300, 200], [375, 667], [667, 375], [200, 400]];
    const report = [];
    for (const [width, height] of sizes) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(150);
      const box = await check_box(page, `${width}x${height}`);
      const bar = await page.locator('#bar').boundingBox();
      if (bar.y < box.y + box.height - 0.5 || bar.y + bar.height > height + 0.5)
        fail(`${width}x${height}: the line's bar at ${JSON.stringify(bar)} is not between the picture and the window's foot`);
      // Every control whole, wherever the window is 300x200 or more.
      if (width >= 300 && height >= 200)
        for (const id of ['add', 'remove', 'end', 'full', 'share']) await inside(page, page.locator('#' + id), `${width}x${height}: the ${id} button`);
      report.push(`${width}x${height}: ${box.width.toFixed(1)}x${box.height.toFixed(1)}`);
    }
    console.log('the picture at 4:3 inside the window, every control whole from 300x200 up: ' + report.join(', '));

    // Full screen keeps 4:3 on any screen, with black bars; leaving it puts
    // the page back as it was.
    for (const [width, height] of [[1280, 720], [1000, 800]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(150);
      const before = await page.locator('#canvas').boundingBox();
      await page.locator('#full').click();
      await page.waitForTimeout(600);
      const full = await page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
      const shown = await check_box(page, `${width}x${height} full screen`);
      const fills = Math.abs(shown.width - width) < 0.5 || Math.abs(shown.height - height) < 0.5;
      const { around } = await sample_screenshot(page, await page.screenshot(), shown);
      await page.keyboard.press('f');
      await page.waitForTimeout(600);
      const after = await page.locator('#canvas').boundingBox();
      if (full !== 'view' || !fills) fail(`${width}x${height}: full screen shows ${JSON.stringify(shown)} (${full})`);
      if (!around.length || around.some((px) => px.join() !== '0,0,0')) fail(`${width}x${height}: around the full-screen picture: ${JSON.stringify(around)}`);
      if (!same_box(before, after)) fail(`${width}x${height}: after full screen the picture is at ${JSON.stringify(after)}, not ${JSON.stringify(before)}`);
      console.log(`${width}x${height} full screen: the picture ${shown.width}x${shown.height} at (${shown.x}, ${shown.y}), black around it; back in place after`);
    }

    // The line changing (ended, then running again) moves nothing, at the sizes where it wraps most.
    for (const [width, height] of [[300, 200], [1024, 700]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(150);
      const boxes = [await page.locator('#canvas').boundingBox()];
      await page.keyboard.press('x');
      await settled(page, 5000);
      boxes.push(await page.locator('#canvas').boundingBox());
      await page.locator('#note button').click();
      await running(page, 5, 5000);
      boxes.push(await page.locator('#canvas').boundingBox());
      if (!boxes.every((b) => same_box(b, boxes[0]))) fail(`${width}x${height}: the picture moved as the line changed: ${JSON.stringify(boxes)}`);
      else console.log(`${width}x${height}: the picture stays at (${boxes[0].x}, ${boxes[0].y}) as the line says the demo ended and runs again`);
    }
  } finally {
    await close();
    await server.close();
  }
  await no_full_screen(site);
}

// Where the browser gives no full screen, its button takes no room and the
// other controls stay centred under the picture.
async function no_full_screen(site) {
  const server = await serve(site);
  const { context, close } = await browser();
  try {
    await context.addInitScript(() => Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false }));
    const { page } = await open(context, server.url);
    await running(page, 5);
    const shown = [];
    for (const id of ['add', 'remove', 'end', 'full', 'share'])
      if (await page.locator('#' + id).isVisible()) shown.push(await page.locator('#' + id).boundingBox());
    const left = Math.min(...shown.map((b) => b.x)), right = Math.max(...shown.map((b) => b.x + b.width));
    const centre = (left + right) / 2;
    if (await page.locator('#full').isVisible() || shown.length !== 4 || Math.abs(centre - 500) > 1)
      fail(`without full screen: ${shown.length} controls shown, centred at ${centre} in a 1000-pixel window`);
    else console.log(`without full screen its button is gone and the four others are centred (at ${centre})`);
  } finally {
    await close();
    await server.close();
  }
}

// Text of the loader or the browser that must never be what a visitor reads.
const internals = /Aborted|ASSERTIONS|RuntimeError|CompileError|LinkError|wasm streaming|asynchronously|Uncaught|NetworkError|undefined|\[object/;

async function faults_mode(sites) {
  for (const name of readdirSync(sites).sort()) {
    const dir = join(sites, name);
    const has = (f) => existsSync(join(dir, f));
    const expected = readFileSync(join(dir, 'expected.txt'), 'utf8').split('\n').filter(Boolean);
    const server = await serve(join(dir, 'site'));
    const { context, close } = await browser({ viewport: { width: 1024, height: 700 } });
    try {
      if (has('init.js')) await context.addInitScript({ path: join(dir, 'init.js') });
      if (has('abort.txt')) {
        const file = readFileSync(join(dir, 'abort.txt'), 'utf8').trim();
        await context.route('**/' + file, (route) => route.abort('internetdisconnected'));
      }
      if (has('stall.txt')) {
        const file = readFileSync(join(dir, 'stall.txt'), 'utf8').trim();
        await context.route('**/' + file, () => {});  // never answered
      }
      const query = has('query.txt') ? readFileSync(join(dir, 'query.txt'), 'utf8').trim() : '';
      const { page, console_lines } = await open(context, server.url + query);
      await settled(page, 40000).catch(() => {});
      const text = await page.locator('body').innerText();
      const st = await state(page);
      const missing = expected.filter((line) => !text.includes(line));
      const in_console = expected.filter((line) => line.startsWith('quorvex:') && !console_lines.some((c) => c.includes(line)));
      const loader = internals.exec(text);
      if (missing.length) fail(`${name}: the page lacks ${JSON.stringify(missing)}; it says:\n${text}`);
      else if (in_console.length) fail(`${name}: the console lacks ${JSON.stringify(in_console)}`);
      else if (loader) fail(`${name}: the page shows the loader's own text (${loader[0]}):\n${text}`);
      else if (/Loading/.test(text) || !['failed', 'ended'].includes(st)) fail(`${name}: still loading (${st}):\n${text}`);
      else console.log(`${name}: ${expected.join(' / ')}`);
      await check_box(page, name);
      // A failure's sentence and its button in view at any window size.
      if (st === 'failed' || (st === 'ended' && await page.evaluate(() => window.quorvex.status !== 0))) {
        const label = await page.locator('#note button').innerText();
        if (label !== 'Reload') fail(`${name}: the button offered is "${label}", not Reload`);
        for (const [width, height] of [[300, 200], [400, 300], [800, 600], [1280, 720]]) {
          await page.setViewportSize({ width, height });
          await page.waitForTimeout(100);
          await inside(page, page.locator('#line'), `${name} at ${width}x${height}: the sentence`);
          await inside(page, page.locator('#note button'), `${name} at ${width}x${height}: the Reload button`);
        }
      }
    } finally {
      await close();
      await server.close();
    }
  }
}

async function kept_files(page) {
  return page.evaluate(async () => {
    const names = await caches.keys();
    const kept = {};
    for (const n of names) kept[n] = (await (await caches.open(n)).keys()).map((r) => new URL(r.url).pathname);
    return kept;
  });
}

async function offline_mode(site, web) {
  let server = await serve(site);
  const { context, close } = await browser(phone);
  try {
    const { page, console_lines } = await open(context, server.url);
    await running(page, 20);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 10000 })
      .catch(() => fail(`no service worker controls the page\n${console_lines.join('\n')}`));
    const version = /'quorvex-' \+ "([0-9a-f]+)"/.exec(readFileSync(join(site, 'sw.js'), 'utf8'));
    const kept = await kept_files(page);
    const names = Object.keys(kept);
    if (!version || names.length !== 1 || names[0] !== 'quorvex-' + version[1] || kept[names[0]].length < 8)
      fail(`the files kept: ${JSON.stringify(kept)} (sw.js version ${version && version[1]})`);
    else console.log(`kept in ${names[0]}: ${kept[names[0]].join(' ')}`);

    // Installable: Chromium finds nothing missing, and reads the manifest's icons.
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const manifest = await cdp.send('Page.getAppManifest');
    const parsed = manifest.data ? JSON.parse(manifest.data) : { icons: [], screenshots: [] };
    const icons = parsed.icons.map((i) => i.sizes + (i.purpose ? ' ' + i.purpose : ''));
    const shots = (parsed.screenshots || []).map((i) => i.sizes);
    // Chromium's own reading of the manifest: the app's id, as it resolves it.
    const { appId } = await cdp.send('Page.getAppId');
    if (installabilityErrors.length) fail(`not installable: ${JSON.stringify(installabilityErrors)}`);
    if (manifest.errors.length || !icons.includes('192x192') || !icons.includes('512x512') ||
        !icons.includes('512x512 maskable') || !shots.includes('1280x960') || appId !== server.url)
      fail(`the manifest: ${JSON.stringify(manifest.errors)}, icons ${icons.join(', ')}, screenshots ${shots.join(' ')}, id ${appId}`);
    else console.log(`installable; the manifest's id ${appId}, icons ${icons.join(', ')}, screenshot ${shots.join(' ')}`);
    for (const [file, w0, h0] of [['icon-192.png', 192, 192], ['icon-512.png', 512, 512], ['icon-maskable-512.png', 512, 512],
                                  ['screenshot-1280x960.png', 1280, 960]]) {
      const png = readFileSync(join(site, file));
      const w = png.readUInt32BE(16), h = png.readUInt32BE(20);
      if (w !== w0 || h !== h0) fail(`${file} is ${w}x${h}`);
    }

    // No network at all: the server gone and the browser offline.
    const port = server.port;
    await server.close();
    await context.setOffline(true);
    const offline_run = async (what) => {
      await page.reload();
      await running(page, 20).catch(() => {});
      const q = await page.evaluate(() => ({ state: window.quorvex.state, seen: window.quorvex.frames_seen,
                                             first: window.quorvex.first_frame_ms, title: document.title }));
      const n = await lit(page);
      if (q.state !== 'running' || q.seen < 20 || !(n > 0)) fail(`${what}: the demo does not run offline: ${JSON.stringify(q)}, ${n} lit pixels`);
      else console.log(`${what}: running with no network (first frame after ${q.first.toFixed(0)} ms, ${n} lit pixels)`);
      return q;
    };
    await offline_run('second visit');

    // A new build (the page changed, sealed again): the next visit online
    // brings the new worker, which keeps the new files and drops the old.
    const changed = mkdtempSync(join(tmpdir(), 'quorvex-web-'));
    try {
      cpSync(web, changed, { recursive: true });
      const page_file = join(changed, 'index.html');
      writeFileSync(page_file, readFileSync(page_file, 'utf8').replace('<title>quorvex</title>', '<title>quorvex, rebuilt</title>'));
      execFileSync('python3', [join(changed, 'seal.py'), changed, site], { stdio: ['ignore', 'ignore', 'inherit'] });
    } finally {
      rmSync(changed, { recursive: true, force: true });
    }
    const new_version = /'quorvex-' \+ "([0-9a-f]+)"/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))[1];
    server = await serve(site, port);
    await context.setOffline(false);
    await page.reload();
    await running(page, 5);
    for (let waited = 0; waited < 15000; waited += 250) {
      const names = await page.evaluate(() => caches.keys());
      if (names.length === 1 && names[0] === 'quorvex-' + new_version) break;
      await sleep(250);
    }
    const kept_now = Object.keys(await kept_files(page));
    if (new_version === version[1] || kept_now.join() !== 'quorvex-' + new_version)
      fail(`after a new build the caches are ${kept_now.join()} (new version ${new_version}, old ${version[1]})`);
    await server.close();
    await context.setOffline(true);
    const q = await offline_run('after the new build');
    if (q.title !== 'quorvex, rebuilt') fail(`offline after a new build the page is still the old one ("${q.title}")`);
    else console.log(`a new build replaced the kept copy: ${kept_now.join()}, page "${q.title}"`);
  } finally {
    await close();
    await server.close();
  }
}

// A raw request to the server (no decoding): status, headers, body.
function get(url, headers = {}, method = 'GET', path = null) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = request({ host: u.hostname, port: u.port, path: path || u.pathname, method, headers }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.end();
  });
}

async function serve_mode(site) {
  const server = await serve(site);
  try {
    const types = { 'index.html': 'text/html', 'quorvex.js': 'text/javascript', 'quorvex.wasm': 'application/wasm',
                    'quorvex-data.js': 'text/javascript', 'quorvex.data': 'application/octet-stream',
                    'quorvex.webmanifest': 'application/manifest+json', 'sw.js': 'text/javascript',
                    'favicon.ico': 'image/x-icon', 'icon-192.png': 'image/png' };
    const decode = { br: brotliDecompressSync, gzip: gunzipSync, undefined: (b) => b };
    const asked = [['br, gzip', 'br'], ['gzip, deflate', 'gzip'], ['', undefined], ['br;q=0, gzip;q=0', undefined],
                   ['identity', undefined]];
    let checked = 0;
    for (const [file, type] of Object.entries(types)) {
      const bytes = readFileSync(join(site, file));
      for (const [accept, coding] of asked) {
        // PNGs are compressed already: always as they are.
        const want = file.endsWith('.png') ? undefined : coding;
        const r = await get(server.url + file, accept ? { 'Accept-Encoding': accept } : {});
        const ct = (r.headers['content-type'] || '').split(';')[0];
        const got = r.headers['content-encoding'];
        let same = false;
        try { same = decode[got](r.body).equals(bytes); } catch { same = false; }
        if (r.status !== 200 || ct !== type || got !== want || !same || r.headers.vary !== 'Accept-Encoding' ||
            Number(r.headers['content-length']) !== r.body.length)
          fail(`${file} for "${accept}": ${r.status} ${ct} ${got} (wanted ${type} ${want}), ${same ? 'same' : 'other'} bytes, ` +
               `vary ${r.headers.vary}, length ${r.headers['content-length']} of ${r.body.length}`);
        else ++checked;
      }
    }
    console.log(`${checked} answers with the right coding, type and bytes`);
    const wasm = readFileSync(join(site, 'quorvex.wasm'));
    const br = (await get(server.url + 'quorvex.wasm', { 'Accept-Encoding': 'br' })).body.length;
    const gz = (await get(server.url + 'quorvex.wasm', { 'Accept-Encoding': 'gzip' })).body.length;
    console.log(`quorvex.wasm: ${wasm.length} bytes, ${gz} gzip, ${br} brotli`);

    // The gzip copies carry no name and no time (gzip -n): the same build, the same bytes.
    for (const file of ['quorvex.wasm.gz', 'index.html.gz']) {
      const head = readFileSync(join(site, file));
      if (head[3] & 0x08 || head.readUInt32LE(4) !== 0) fail(`${file} carries a name or a time`);
    }

    // Revalidation, HEAD, the folder, and what is not there.
    const first = await get(server.url + 'quorvex.wasm', { 'Accept-Encoding': 'br' });
    const again = await get(server.url + 'quorvex.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
    const other = await get(server.url + 'quorvex.wasm', { 'If-None-Match': first.headers.etag });
    const head = await get(server.url + 'quorvex.js', { 'Accept-Encoding': 'gzip' }, 'HEAD');
    const folder = await get(server.url, { 'Accept-Encoding': 'gzip' });
    const none = await get(server.url + 'nothing.js');
    const outside = await get(server.url, {}, 'GET', '/../' + site.split('/').pop() + '/index.html');
    const encoded_outside = await get(server.url, {}, 'GET', '/%2e%2e/etc/passwd');
    if (again.status !== 304 || again.body.length) fail(`a request with the ETag got ${again.status}`);
    if (other.status !== 200) fail(`the uncompressed file with the compressed copy's ETag got ${other.status}`);
    if (head.status !== 200 || head.body.length || head.headers['content-encoding'] !== 'gzip') fail(`HEAD: ${head.status}, ${head.body.length} bytes`);
    if (folder.status !== 200 || folder.headers['content-type'] !== 'text/html; charset=utf-8' ||
        !gunzipSync(folder.body).equals(readFileSync(join(site, 'index.html')))) fail(`the folder's address: ${folder.status} ${folder.headers['content-type']}`);
    if (none.status !== 404) fail(`a missing file: ${none.status}`);
    if (outside.status !== 404 || encoded_outside.status !== 404) fail(`outside the folder: ${outside.status}, ${encoded_outside.status}`);
    console.log(`ETag revalidated (304), HEAD without a body, the folder's address is index.html, a missing file 404, nothing outside the folder`);

    // The ETag follows the bytes: the same bytes written again (a rebuild)
    // keep it, other bytes change it.
    {
      const wasm_file = join(site, 'quorvex.wasm');
      const later = new Date(Date.now() + 60000);
      for (const f of [wasm_file, wasm_file + '.gz', wasm_file + '.br'].filter(existsSync)) {
        writeFileSync(f, readFileSync(f));
        utimesSync(f, later, later);
      }
      const rebuilt = await get(server.url + 'quorvex.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': first.headers.etag });
      writeFileSync(wasm_file, Buffer.concat([readFileSync(wasm_file), Buffer.from([0])]));
      const changed = await get(server.url + 'quorvex.wasm', { 'If-None-Match': other.headers.etag });
      if (rebuilt.status !== 304) fail(`the same bytes written again: ${rebuilt.status}, not 304`);
      else if (changed.status !== 200 || changed.headers.etag === other.headers.etag) fail(`other bytes: ${changed.status}, ETag ${changed.headers.etag}`);
      else console.log(`the ETag comes from the bytes: the same bytes written again revalidate (304), a byte more is sent again`);
    }

    // A compressed copy older than its file (the file rebuilt since) is never sent.
    const js = join(site, 'quorvex.js');
    const copies = ['.gz', '.br'].filter((s) => existsSync(js + s)).map((s) => statSync(js + s).mtimeMs);
    const later = new Date(Math.max(...copies) + 5000);
    utimesSync(js, later, later);
    const stale = await get(server.url + 'quorvex.js', { 'Accept-Encoding': 'br, gzip' });
    if (stale.headers['content-encoding'] !== undefined || !stale.body.equals(readFileSync(js)))
      fail(`a file newer than its compressed copies was sent as ${stale.headers['content-encoding']}`);
    else console.log('a file newer than its compressed copies is sent as it is');

    const log = requests(server.log);
    if (log.length < checked) fail(`the server logged ${log.length} requests`);
  } finally {
    await server.close();
  }
}

// A phone held sideways: the controls beside the picture, each at least 44
// pixels tall; in full screen the picture the largest 4:3 the screen holds
// (no smaller than before) and the controls still beside it; a spread of two
// fingers on the controls zooms nothing.
async function sideways_phones(site, shots) {
  const server = await serve(site);
  try {
    for (const [width, height] of [[844, 390], [802, 293]]) {
      const { context, close } = await browser(sideways(width, height));
      try {
        const { page, console_lines } = await open(context, server.url);
        await running(page, 10).catch(() => fail(`${width}x${height}: not running\n${console_lines.join('\n')}`));
        const check = async (what) => {
          const box = await check_box(page, what);
          for (const id of ['add', 'remove', 'end', 'full', 'share']) {
            const b = await inside(page, page.locator('#' + id), `${what}: the ${id} button`);
            if (b && b.height < 44) fail(`${what}: the ${id} button is ${b.height} pixels tall`);
            if (b && b.x < box.x + box.width - 0.5)
              fail(`${what}: the ${id} button at x ${b.x} is not beside the picture (its right edge at ${box.x + box.width})`);
          }
          return box;
        };
        const windowed = await check(`${width}x${height}`);
        await page.screenshot({ path: join(shots, `web-phone-${width}x${height}.png`) });
        await page.locator('#full').tap();
        await page.waitForTimeout(600);
        const is_full = await page.evaluate(() => document.fullscreenElement !== null);
        const full = await check(`${width}x${height} full screen`);
        await page.screenshot({ path: join(shots, `web-phone-${width}x${height}-full.png`) });
        const largest = Math.min(width, height * 4 / 3);
        if (!is_full) fail(`${width}x${height}: the full screen button did not go to full screen`);
        else if (Math.abs(full.width - largest) > 0.5 || full.width < windowed.width - 0.5)
          fail(`${width}x${height}: full screen shows the picture ${full.width}x${full.height}, not the largest 4:3 (${largest} wide)`);
        await page.locator('#full').tap();
        await page.waitForTimeout(600);

        const bar = await page.locator('#bar').boundingBox();
        await touch_screen(context, page).spread([bar.x + bar.width / 2, bar.y + 20]);
        await page.waitForTimeout(300);
        const scale = await page.evaluate(() => visualViewport.scale);
        if (scale !== 1) fail(`${width}x${height}: a spread on the controls zoomed the page to ${scale}`);
        console.log(`${width}x${height}: the picture ${windowed.width.toFixed(1)}x${windowed.height.toFixed(1)} with the ` +
                    `controls beside it, ${full.width.toFixed(1)}x${full.height.toFixed(1)} in full screen; ` +
                    `a spread on the controls left the page at scale ${scale}`);
      } finally {
        await close();
      }
    }
  } finally {
    await server.close();
  }
}

// The keyboard, and what a screen reader is told.
async function keys_mode(site) {
  const server = await serve(site);
  const { context, close } = await browser();
  try {
    const { page, console_lines } = await open(context, server.url);
    await running(page, 10).catch(() => fail(`not running\n${console_lines.join('\n')}`));

    // The accessibility tree: the picture named, a live status saying what
    // runs, the controls named for what they do.
    {
      const cdp = await context.newCDPSession(page);
      const { nodes } = await cdp.send('Accessibility.getFullAXTree');
      const of_role = (role) => nodes.filter((n) => !n.ignored && n.role && n.role.value === role);
      const name = (n) => (n.name && n.name.value) || '';
      const images = of_role('image').map(name);
      const live = of_role('status').filter((n) => (n.properties || []).some((p) => p.name === 'live' && p.value.value === 'polite'));
      const buttons = of_role('button').map(name);
      const status = await page.locator('#status').textContent();
      if (!images.some((n) => /balls/.test(n))) fail(`no image in the accessibility tree names the balls: ${JSON.stringify(images)}`);
      if (live.length !== 1 || !/steer the light/.test(status)) fail(`the live status: ${live.length} regions, saying "${status}"`);
      for (const want of [/^Ball \+.*more/, /^Ball −.*fewer/, /End the demo/, /Full screen/, /Share this run/])
        if (!buttons.some((b) => want.test(b))) fail(`no button named ${want} among ${JSON.stringify(buttons)}`);
      console.log(`accessibility: the picture is "${images.find((n) => /balls/.test(n))}"; a polite live status says ` +
                  `"${status}"; buttons ${buttons.join(' / ')}`);
    }

    // Tab reaches every control, each with a visible focus ring.
    {
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
      const reached = [];
      for (let i = 0; i < 6; ++i) {
        await page.keyboard.press('Tab');
        reached.push(await page.evaluate(() => {
          const e = document.activeElement, s = getComputedStyle(e);
          return { id: e.id, ring: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 };
        }));
      }
      const ids = reached.map((r) => r.id);
      for (const id of ['add', 'remove', 'end', 'full', 'share']) {
        const r = reached.find((x) => x.id === id);
        if (!r) fail(`Tab never reaches ${id}: ${ids.join(' ')}`);
        else if (!r.ring) fail(`${id} shows no focus when Tab reaches it`);
      }
      if (await state(page) !== 'running') fail('Tab ended the demo');
      else console.log(`Tab goes ${ids.join(' → ')}, each with a focus ring, the demo running`);
    }

    // The keyboard's controls: − six times takes the six balls away, + three
    // times (quickly) brings three back, Enter and Space on the focused
    // buttons press them; none ends the demo.
    {
      const balls = async () => { await page.waitForTimeout(1200); return balls_after(await recorded(page)); };
      for (let i = 0; i < 6; ++i) await page.keyboard.press('-');
      const none = await balls(), none_lit = await lit(page);
      for (let i = 0; i < 3; ++i) await page.keyboard.press('+');
      const three = await balls();
      await page.locator('#add').focus();
      await page.keyboard.press('Enter');
      const four = await balls();
      await page.locator('#remove').focus();
      await page.keyboard.press(' ');
      const three_again = await balls();
      await page.evaluate(() => document.activeElement.blur());
      const st = await state(page);
      if (none !== 0 || none_lit !== 0 || three !== 3 || four !== 4 || three_again !== 3 || st !== 'running')
        fail(`keys: ${none} balls (${none_lit} lit pixels) after six −, ${three} after three +, ${four} after Enter on ` +
             `Ball +, ${three_again} after Space on Ball −; ${st}`);
      else console.log('keys: six − took the balls away, three + brought three back, Enter and Space pressed the focused buttons');
      for (let i = 0; i < 13; ++i) await page.keyboard.press('+');
      await page.waitForTimeout(1500);
    }
    await check_steering(page, 'arrow keys', async () => {
      for (let i = 0; i < 32; ++i) await page.keyboard.press('ArrowRight');
    });

    // The browser's and the system's keys do what they do, and leave the demo running.
    {
      await page.evaluate(() => { window.still_this_page = true; });
      const keys = ['Tab', 'Shift+Tab', 'F1', 'F3', 'F5', 'F7', 'F10', 'F11', 'F12', 'Control+r', 'Control+f', 'Control+=', 'Control+-',
                    'Control+0', 'Control+c', 'Control+l', 'Control+t', 'Control+w', 'Alt+ArrowLeft', 'Alt+d', 'Meta+a',
                    'Control+Shift+I', 'PrintScreen', 'AudioVolumeUp', 'AudioVolumeDown', 'AudioVolumeMute', 'MediaPlayPause',
                    'MediaTrackNext', 'ContextMenu', 'Home', 'End', 'PageDown', 'Insert', 'Shift', 'Control', 'Alt', 'Meta', 'CapsLock'];
      const ended = [];
      for (const key of keys) {
        await page.keyboard.press(key).catch((e) => fail(`${key}: ${e.message}`));
        await page.waitForTimeout(80);
        const q = await page.evaluate(() => ({ state: window.quorvex.state, same: window.still_this_page === true }));
        if (q.state !== 'running' || !q.same) {
          ended.push(`${key} (${q.same ? q.state : 'a new page'})`);
          if (q.state !== 'running') {
            await page.locator('#note button').click();
            await running(page, 3, 5000);
          }
          await page.evaluate(() => { window.still_this_page = true; });
        }
      }
      if (ended.length) fail(`keys that ended the demo or the page: ${ended.join(', ')}`);
      else console.log(`${keys.length} keys and chords left the demo running: ${keys.join(' ')}`);
      await page.evaluate(() => document.activeElement && document.activeElement.blur());
    }

    // Escape leaves the pointer lock first; then it ends the demo.
    {
      const box = await page.locator('#canvas').boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForTimeout(200);
      const locked = await page.evaluate(() => document.pointerLockElement !== null);
      await page.keyboard.press('Escape');
      await page.waitForTimeout(700);
      const after = await page.evaluate(() => ({ locked: document.pointerLockElement !== null, state: window.quorvex.state }));
      await page.keyboard.press('Escape');
      await settled(page, 5000).catch(() => {});
      const second = await state(page);
      if (!locked || after.locked || after.state !== 'running' || second !== 'ended')
        fail(`Escape with the pointer locked (${locked}): ${JSON.stringify(after)}; a second Escape: ${second}`);
      else console.log('Escape left the pointer lock and the demo running; a second Escape ended it');
      await page.locator('#note button').click();
      await running(page, 3, 5000);
    }

    // The demo's keys end it, each.
    {
      const keys = ['x', 'Shift+Q', '7', '/', 'Space', 'Enter', 'Backspace', 'Delete', 'Escape'];
      const kept = [];
      for (const key of keys) {
        await page.evaluate(() => document.activeElement && document.activeElement.blur());
        await page.keyboard.press(key);
        await settled(page, 5000).catch(() => {});
        if (await state(page) !== 'ended') { kept.push(key); continue; }
        await page.locator('#note button').click();
        await running(page, 3, 5000);
        await page.waitForTimeout(600);  // Escape within half a second of leaving full screen or the lock is not the demo's
      }
      if (kept.length) fail(`keys that did not end the demo: ${kept.join(' ')}`);
      else console.log(`each of ${keys.join(' ')} ended the demo`);
    }
  } finally {
    await close();
    await server.close();
  }
}

// A run shared as a link: made in the page from a run with mouse and keys,
// the link and the downloaded script; the recorder's frames of that script;
// the link opened again replays exactly those frames at the demo's pace, then
// the visitor has the controls. Cut and altered links give their sentence
// and no frame. The link's length for the 3000-frame run of RUN3000.
async function share_mode(site, native, work, run3000) {
  const server = await serve(site);
  const { context, close } = await browser({ acceptDownloads: true });
  try {
    const { page, console_lines } = await open(context, server.url);
    await running(page, 10).catch(() => fail(`not running\n${console_lines.join('\n')}`));
    const box = await page.locator('#canvas').boundingBox();
    const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.click(middle.x, middle.y);
    for (let i = 0; i < 30; ++i) {
      await page.mouse.move(middle.x + 200 * Math.sin(i / 5), middle.y + 80 * Math.cos(i / 7));
      await page.waitForTimeout(30);
      if (i % 9 === 4) await page.mouse.click(middle.x, middle.y, { button: i % 2 ? 'right' : 'left' });
    }
    for (const key of ['-', '-', 'ArrowLeft', 'ArrowUp', '+']) await page.keyboard.press(key);
    await page.waitForTimeout(800);
    await page.keyboard.press('x');
    await settled(page, 5000);
    const script = await recorded(page);
    await page.locator('#share').click();
    await page.waitForFunction(() => document.getElementById('share-link').value !== '', null, { timeout: 5000 });
    const link = await page.locator('#share-link').inputValue();
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#share-script').click()]);
    const script_file = join(work, 'shared.txt');
    await download.saveAs(script_file);
    await page.locator('#share-close').click();
    const saved = readFileSync(script_file, 'utf8');
    const frames = saved.split('\n').filter((l) => l && l !== 'key').length;
    if (saved !== script || !saved.endsWith('key\n') || frames < 30)
      fail(`the downloaded script (${saved.length} bytes, ${frames} frames) is not the run's input (${script.length} bytes)`);
    if (!/#run=[A-Za-z0-9_-]+$/.test(link)) fail(`the link: ${link}`);
    console.log(`a run of ${frames} frames shared: a link of ${link.length} characters, a script of ${saved.length} bytes (${download.suggestedFilename()})`);

    // The recorder's frames of the downloaded script.
    const raw = join(work, 'shared.raw');
    execFileSync(join(native, 'quorvex-record'), ['--frames', String(frames + 100), '--input', script_file, '--raw', raw],
                 { cwd: native, env: { ...process.env, QUORVEX_DATA: '' }, stdio: ['ignore', 'ignore', 'inherit'] });
    const recorder = readFileSync(raw);
    const hash = (bytes) => createHash('sha256').update(bytes).digest('hex');
    const wanted = Array.from({ length: recorder.length / 64000 }, (_, i) => hash(recorder.subarray(i * 64000, (i + 1) * 64000)));
    if (wanted.length !== frames) fail(`the recorder made ${wanted.length} frames of the ${frames}-frame script`);

    // The link opened in a fresh tab: the same frames, one a tick, then the controls.
    const replay = await context.newPage();
    const lines = [];
    replay.on('console', (m) => lines.push(m.text()));
    await replay.addInitScript((n) => { window.quorvex_keep_frames = n; }, frames + 20);
    await replay.goto(link);
    await replay.waitForFunction(() => window.quorvex && window.quorvex.state === 'running', null, { timeout: 20000 });
    const replaying = await replay.locator('#line').innerText();
    await replay.waitForFunction((n) => window.quorvex.frames_kept >= n, frames + 20, { timeout: 60000 });
    const shown = Buffer.from(await replay.evaluate((n) => window.quorvex.frames_base64(0, n), frames), 'base64');
    let differ = 0;
    for (let i = 0; i < frames; ++i) if (hash(shown.subarray(i * 64000, (i + 1) * 64000)) !== wanted[i]) ++differ;
    const times = await replay.evaluate(() => window.quorvex.draw_times);
    const rate = (frames - 1) / ((times[frames - 1] - times[0]) / 1000);
    const handed = await replay.locator('#line').innerText();
    if (differ) fail(`${differ} of the ${frames} replayed frames differ from the recorder's`);
    if (!(Math.abs(rate - 18.2065) < 0.5)) fail(`the replay ran at ${rate.toFixed(2)} frames a second`);
    if (!/Replaying a shared run/.test(replaying) || !/controls are yours/.test(handed))
      fail(`the line said "${replaying}" during the replay, "${handed}" after`);
    // The visitor's input goes on from where the shared run ended: the new
    // run's input starts with the shared one's frames.
    await replay.keyboard.press('-');
    await replay.waitForTimeout(300);
    await replay.keyboard.press('x');
    await settled(replay, 5000);
    const continued = await recorded(replay);
    const shared_frames = saved.replace(/key\n$/, '');
    if (!continued.startsWith(shared_frames) || !/^2 /m.test(continued.slice(shared_frames.length)))
      fail(`after the replay the run's input does not go on from the shared one with the visitor's −`);
    else console.log(`the link replayed all ${frames} frames as the recorder draws them, at ${rate.toFixed(2)} a second, then handed over ("${handed}")`);

    // Cut, altered and foreign links: one sentence, no frame drawn.
    const fragment = link.split('#run=')[1];
    const middle_at = Math.floor(fragment.length / 2);
    const altered = fragment.slice(0, middle_at) + (fragment[middle_at] === 'A' ? 'B' : 'A') + fragment.slice(middle_at + 1);
    for (const [what, f] of [['cut', fragment.slice(0, -6)], ['one character short', fragment.slice(0, -1)], ['altered', altered],
                             ['foreign', 'aGVsbG8gd29ybGQ'], ['empty', '']]) {
      const bad = await context.newPage();
      await bad.goto(server.url + '#run=' + f);
      await bad.waitForFunction(() => window.quorvex && window.quorvex.state !== 'loading', null, { timeout: 20000 });
      await bad.waitForTimeout(300);
      const q = await bad.evaluate(() => ({ state: window.quorvex.state, seen: window.quorvex.frames_seen }));
      const said = await bad.locator('#line').innerText();
      const box_ok = await inside(bad, bad.locator('#line'), `the ${what} link's sentence`);
      if (q.state !== 'refused' || q.seen !== 0 || !/does not hold a whole run/.test(said) || !box_ok)
        fail(`${what} link: ${JSON.stringify(q)}, "${said}"`);
      else console.log(`${what} link: "${said}", no frame drawn`);
      await bad.close();
    }

    // The 3000-frame run: the link's length, and the same script back from it.
    const long_script = readFileSync(run3000, 'utf8') + 'key\n';
    const long = await page.evaluate(async (s) => {
      const link = await window.quorvex.link_for(s);
      return { length: link.length, fragment: link.split('#run=')[1].length, back: await window.quorvex.run_from(link.split('#run=')[1]) };
    }, long_script);
    if (long.back !== long_script) fail('the 3000-frame run does not come back whole from its link');
    // A long run of restless motion (a link of many kilobytes) comes back whole too.
    const restless = await page.evaluate(async () => {
      let seed = 7;
      const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
      let s = '';
      for (let i = 0; i < 30000; ++i) s += `${next() < 0.02 ? 1 : 0} ${Math.round(40 * (next() - 0.5))} ${Math.round(-32768 + 65535 * next())}\n`;
      const link = await window.quorvex.link_for(s);
      return { length: link.length, same: await window.quorvex.run_from(link.split('#run=')[1]) === s };
    });
    if (!restless.same) fail(`30000 frames of restless motion do not come back whole from their link of ${restless.length} characters`);
    if (!(long.fragment <= 2048)) fail(`the 3000-frame run's link holds ${long.fragment} characters`);
    console.log(`the 3000-frame run (a ${long_script.length}-byte script): a link of ${long.length} characters, ${long.fragment} after "#run="; ` +
                `30000 frames of restless motion came back whole from a link of ${restless.length}`);
  } finally {
    await close();
    await server.close();
  }
}

// Looking inside, on a desktop and on a phone: a view chosen shows from the
// next frame on (the depth view all greys), a click or tap on the picture
// then asks for that pixel's history instead of adding a ball (the six
// balls of the start are still all the plates counted), and the history
// agrees with itself; "Look inside…" again gives the picture back. On the
// phone the demo keeps its pace with the dearest view on.
async function inside_mode(site, shot) {
  const server = await serve(site);
  const grey = (p) => { for (let i = 0; i < p.length; i += 4) if (p[i] !== p[i + 1] || p[i + 1] !== p[i + 2]) return false; return true; };
  // The pixel deepest inside a ball (the most lit pixels round it), so that
  // the ball still covers it when the click lands a frame or two later (the
  // balls fall fast): in page coordinates too.
  const a_lit_pixel = async (page) => {
    const p = await canvas_pixels(page), box = await page.locator('#canvas').boundingBox();
    const on = (x, y) => x >= 0 && x < 320 && y >= 0 && y < 200 &&
      (p[(y * 320 + x) * 4] | p[(y * 320 + x) * 4 + 1] | p[(y * 320 + x) * 4 + 2]) !== 0;
    const ways = [[1, 0], [-1, 0], [0, 1], [0, -1], [1, 1], [-1, -1], [1, -1], [-1, 1]];
    let best = null, depth = 0;
    for (let y = 0; y < 200; y += 2)
      for (let x = 0; x < 320; x += 2) {
        let r = 0;
        while (r < 40 && ways.every(([dx, dy]) => on(x + dx * (r + 1), y + dy * (r + 1)))) ++r;
        if (on(x, y) && r > depth) { depth = r; best = { x, y }; }
      }
    if (!best || depth < 6) return null;
    return { ...best, at: [box.x + (best.x + 0.5) * box.width / 320, box.y + (best.y + 0.5) * box.height / 200] };
  };
  // Clicks (taps) a lit pixel until the frame after it still has a ball
  // there (balls fall fast), then checks the history shown.
  const click_and_check = async (page, where, click) => {
    let pixel = null, h = null;
    for (let attempt = 0; attempt < 8 && !(h && h.touches.length); ++attempt) {
      pixel = await a_lit_pixel(page);
      if (!pixel) { await page.waitForTimeout(200); continue; }
      await page.evaluate(() => { window.quorvex.history = null; });
      await click(pixel.at);
      h = await page.waitForFunction(() => window.quorvex.history, null, { timeout: 5000 })
        .then((handle) => handle.jsonValue()).catch(() => null);
      if (!h) return fail(`${where}: no history after a click on the picture`);
    }
    if (!h || !h.touches.length) return fail(`${where}: eight clicks on balls, and no history with a plate in it`);
    if (h.x !== pixel.x || h.y !== pixel.y) fail(`${where}: the history of (${h.x}, ${h.y}), clicked at (${pixel.x}, ${pixel.y})`);
    let stored = 65535, colour = null;
    for (const t of h.touches) {
      if (t.met !== stored || t.won !== (t.met > t.depth)) fail(`${where}: a touch that does not follow: ${JSON.stringify(t)}`);
      if (t.won) { stored = t.depth; colour = t.colour; }
    }
    if (!h.touches.length || stored !== h.depth || colour !== h.colour) fail(`${where}: the history does not make the pixel: ${JSON.stringify(h)}`);
    const plates = h.plates.wrote + h.plates['won-none'] + h.plates['off-screen'] + h.plates['too-few-corners'];
    if (plates !== 6 * 96) fail(`${where}: ${plates} plates drawn, not the six balls' 576: the click was a press`);
    const shown = await page.locator('#history').innerText();
    if (!shown.startsWith(`pixel (${pixel.x}, ${pixel.y}) in frame `) || !/won/.test(shown)) fail(`${where}: the panel says "${shown}"`);
    console.log(`${where}: pixel (${h.x}, ${h.y}) of frame ${h.frame}, ${h.touches.length} plates tested there, ${plates} drawn`);
  };
  try {
    {
      const { context, close } = await browser();
      try {
        const { page, console_lines } = await open(context, server.url);
        await running(page, 20).catch(() => fail(`the demo is not running\n${console_lines.join('\n')}`));
        await page.selectOption('#look', 'depth');
        await page.waitForTimeout(300);
        const depth = await canvas_pixels(page);
        if (!grey(depth) || (await lit(page)) < 1000) fail('desktop: the depth view is not greys over lit pixels');
        if (!/history of that pixel/.test(await note_text(page))) fail(`desktop: looking, the line says "${await note_text(page)}"`);
        await page.selectOption('#look', 'plates');
        await page.waitForTimeout(300);
        await click_and_check(page, 'desktop', (at) => page.mouse.click(...at));
        await page.selectOption('#look', 'off');
        await page.waitForTimeout(300);
        if (grey(await canvas_pixels(page))) fail('desktop: "Look inside…" again leaves a grey picture');
        if (await page.locator('#history').isVisible()) fail('desktop: the history stays over the picture');
        if (await state(page) !== 'running') fail('desktop: looking inside ended the demo');
      } finally { await close(); }
    }
    {
      const { context, close } = await browser(phone);
      try {
        const { page, console_lines } = await open(context, server.url);
        await running(page, 20).catch(() => fail(`the demo is not running on the phone\n${console_lines.join('\n')}`));
        await page.selectOption('#look', 'plates');
        const before = await page.evaluate(() => window.quorvex.frames_seen);
        await page.waitForTimeout(3000);
        const seen = await page.evaluate(() => window.quorvex.frames_seen) - before;
        const costs = await page.evaluate(() => window.quorvex.costs.slice(-3));
        console.log(`phone, plates view: ${seen} frames in 3 s (a tick is 1/18.2 s: 54.6), work per frame ` +
                    costs.map((c) => c.toFixed(2)).join(' ') + ' ms');
        // A shared machine may take a few frames; a view that cost the pace
        // (a third of the frames gone) fails.
        if (seen < 50) console.log(`NOTE: ${seen} frames in 3 s with the plates view on, short of the pace`);
        if (seen < 36) fail(`phone, plates view: ${seen} frames in 3 s, far short of the demo's pace`);
        const screen = touch_screen(context, page);
        await click_and_check(page, 'phone', (at) => screen.tap([at]));
        await page.screenshot({ path: shot });
        console.log(`phone screenshot: ${shot}`);
      } finally { await close(); }
    }
  } finally {
    await server.close();
  }
}

try {
  const modes = { frames: frames_mode, page: page_mode, keys: keys_mode, touch: touch_mode, layout: layout_mode,
                  faults: faults_mode, offline: offline_mode, serve: serve_mode, share: share_mode, inside: inside_mode };
  if (!modes[mode]) fail('usage: browser_test.mjs frames|page|keys|touch|layout|faults|offline|serve|share|inside ...');
  else await modes[mode](...args);
} catch (e) {
  fail(e.stack || String(e));
}
