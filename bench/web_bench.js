#!/usr/bin/env node
// The web player's figures, in headless chromium at the phone's 390×844 with touch, each
// on an unthrottled CPU and at 4× CPU throttling (chromium's own emulation):
//   - a cold load's transfer as served: the bytes web/serve.js sent (headers and bodies,
//     precompressed where the browser takes brotli) until the page is ready for taps, and
//     with the offline copy's install after it;
//   - ready for taps: from navigation to the first frame with a button that takes a tap (the
//     first run's language panel; a returning player's main menu), the median of RUNS loads;
//   - time to first line: from the tap on chapter 1's row to its first line on screen;
//   - frames a second on the story screen over 5 s (a line typing, the stage animating),
//     with the mean time of a frame's own work;
//   - memory: the engine's WebAssembly memory and the page's JavaScript heap, there.
//
//   node bench/web_bench.js [--build-web DIR] [--runs N]
"use strict";
const fs = require("fs");
const path = require("path");

const root = path.join(__dirname, "..");
const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const buildWeb = path.resolve(opt("--build-web", path.join(root, "build-web")));
const runs = Number(opt("--runs", "5"));
if (!fs.existsSync(path.join(buildWeb, "dovra.wasm"))) {
  console.error("web_bench: no web player in " + buildWeb + " (build it with ./setup.sh --web)");
  process.exit(1);
}
const {chromium} = require(path.join(root, "node_modules", "playwright-core"));
const {serve} = require(path.join(root, "web", "serve.js"));
const {CHAPTER_ROW, phoneContext, phonePage, driver, passFirstRun} = require(path.join(root, "tests", "web", "page_driver.js"));

const MB = 1024 * 1024;
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The server, counting the bytes it writes.
async function countingServer() {
  const sockets = new Set();
  let closedBytes = 0;
  const server = await new Promise((resolve) => {
    const s = serve(buildWeb, 0, () => resolve(s));
  });
  server.on("connection", (c) => {
    sockets.add(c);
    c.on("close", () => { closedBytes += c.bytesWritten; sockets.delete(c); });
  });
  return {
    url: "http://127.0.0.1:" + server.address().port + "/",
    sent: () => closedBytes + [...sockets].reduce((n, c) => n + c.bytesWritten, 0),
    close: () => { server.close(); for (const c of sockets) c.destroy(); },
  };
}

async function throttled(context, page, rate) {
  if (rate <= 1) return;
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", {rate});
}

// ms after navigation of the first frame with a pressable button.
const readyForTaps = (page) => page.waitForFunction(() => {
  if (!window.dovraPage || !dovraPage.started || dovraPage.frames < 1) return 0;
  return dovraPage.state().hits.some((h) => h.pressable) ? performance.now() : 0;
}, null, {timeout: 60000, polling: "raf"}).then((h) => h.jsonValue());

async function measure(browser, server, rate) {
  const label = rate > 1 ? rate + "× CPU throttling" : "unthrottled";
  console.log("\n" + label);
  // Cold loads: a fresh profile each.
  const firstRun = [];
  let cold = 0, withInstall = 0;
  for (let i = 0; i < runs; i++) {
    const context = await phoneContext(browser);
    const page = await phonePage(context);
    await throttled(context, page, rate);
    const before = server.sent();
    await page.goto(server.url);
    firstRun.push(await readyForTaps(page));
    if (i === 0) {
      cold = server.sent() - before;
      await page.evaluate(() => navigator.serviceWorker.ready);
      for (let wait = 0; wait < 600; wait++) {  // an async test: polled from here
        const entries = await page.evaluate(async () => {
          const names = await caches.keys();
          return names.length === 1 ? (await (await caches.open(names[0])).keys()).length : 0;
        });
        if (entries >= 10) break;
        await page.waitForTimeout(100);
      }
      withInstall = server.sent() - before;
    }
    await context.close();
  }
  console.log("  cold load as served: " + (cold / MB).toFixed(2) + " MB until ready for taps, " +
              (withInstall / MB).toFixed(2) + " MB with the offline copy's install");
  console.log("  ready for taps, first visit: median " + Math.round(median(firstRun)) + " ms of " + runs +
              " (" + firstRun.map(Math.round).join(", ") + ")");

  // A returning player: the first run done, then reloads (the offline copy serves them).
  const context = await phoneContext(browser);
  const page = await phonePage(context);
  await throttled(context, page, rate);
  const d = driver(page);
  await page.goto(server.url);
  await d.started();
  await passFirstRun(page, d, "Player");
  await d.until("the main menu", (s) => s.screen === "MainMenu" && s.hits.some((h) => h.button === "Canvas/MainMenu/PlayBtn" && h.pressable));
  await page.waitForTimeout(500);
  const returning = [];
  for (let i = 0; i < runs; i++) {
    await page.reload();
    returning.push(await readyForTaps(page));
  }
  console.log("  ready for taps, returning: median " + Math.round(median(returning)) + " ms of " + runs +
              " (" + returning.map(Math.round).join(", ") + ")");
  await d.started();
  await d.tapButton("Canvas/MainMenu/PlayBtn");
  const row = await d.until(CHAPTER_ROW, (s) => s.hits.filter((h) => h.button === CHAPTER_ROW && h.pressable).pop());
  const t0 = await page.evaluate(() => performance.now());
  await page.touchscreen.tap(row.box[0] + row.box[2] / 2, row.box[1] + row.box[3] / 2);
  await page.waitForFunction(() => { const s = dovraPage.state(); return s.story && s.text; }, null, {timeout: 60000, polling: "raf"});
  const firstLine = (await page.evaluate(() => performance.now())) - t0;
  console.log("  time to first line (tap on the chapter to its first line): " + Math.round(firstLine) + " ms");
  await page.waitForTimeout(1000);
  const figures = await page.evaluate(async () => {
    Module._dovra_frame_ms();
    const f0 = dovraPage.frames, t0 = performance.now();
    await new Promise((r) => setTimeout(r, 5000));
    return {fps: (dovraPage.frames - f0) * 1000 / (performance.now() - t0), frameMs: Module._dovra_frame_ms(),
            wasm: HEAP8.buffer.byteLength, js: performance.memory ? performance.memory.usedJSHeapSize : 0};
  });
  console.log("  story screen: " + figures.fps.toFixed(1) + " frames a second, " + figures.frameMs.toFixed(2) +
              " ms of work a frame (engine, draw list, canvas calls)");
  console.log("  memory there: " + (figures.wasm / MB).toFixed(1) + " MB of WebAssembly memory, " +
              (figures.js / MB).toFixed(1) + " MB of JavaScript heap");
  await context.close();
}

async function main() {
  const server = await countingServer();
  const browser = await chromium.launch({executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--mute-audio"]});
  try {
    for (const rate of [1, 4]) await measure(browser, server, rate);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
