#!/usr/bin/env node
// The web player's figures, in headless chromium at the phone's 390×844:
//   - the page's size: index.html, page.js, dovra.js, dovra.wasm and dovra.data, each
//     gzip-compressed as a server would send it (target: under 15 MB);
//   - time to first paint: from navigation to the first frame drawn on the canvas, the
//     median of RUNS fresh loads (target: 1.5 s);
//   - frames per second on the story screen (chapter 1 entered by taps, a line typing and
//     the stage animating) over 5 s, with the mean time of a frame's own work.
//
//   node bench/web_bench.js [--build-web DIR] [--runs N]
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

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

function pageSize() {
  let raw = 0, packed = 0;
  const rows = [];
  for (const file of ["index.html", "page.js", "dovra.js", "dovra.wasm", "dovra.data"]) {
    const bytes = fs.readFileSync(path.join(buildWeb, file));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    raw += bytes.length;
    packed += gz;
    rows.push("  " + file.padEnd(11) + (bytes.length / MB).toFixed(2).padStart(7) + " MB, gzip " + (gz / MB).toFixed(2).padStart(6) + " MB");
  }
  console.log("page size (target: under 15 MB compressed)");
  for (const r of rows) console.log(r);
  console.log("  total      " + (raw / MB).toFixed(2).padStart(7) + " MB, gzip " + (packed / MB).toFixed(2).padStart(6) + " MB");
}

async function main() {
  pageSize();
  const server = await new Promise((resolve) => {
    const s = serve(buildWeb, 0, (port) => resolve({s, port}));
  });
  const url = "http://127.0.0.1:" + server.port + "/";
  const browser = await chromium.launch({executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--mute-audio"]});
  try {
    const paints = [];
    for (let i = 0; i < runs; i++) {
      const context = await phoneContext(browser);
      const page = await phonePage(context);
      await page.goto(url);
      await page.waitForFunction(() => window.dovraPage && dovraPage.firstPaint > 0, null, {timeout: 30000});
      paints.push(await page.evaluate(() => dovraPage.firstPaint));
      await context.close();
    }
    paints.sort((a, b) => a - b);
    console.log("time to first paint (target: 1.5 s): median " + Math.round(paints[Math.floor(paints.length / 2)]) +
                " ms of " + runs + " loads (" + paints.map(Math.round).join(", ") + ")");

    const context = await phoneContext(browser);
    const page = await phonePage(context);
    const d = driver(page);
    await page.goto(url);
    await d.started();
    await passFirstRun(page, d, "Player");
    await d.tapButton("Canvas/MainMenu/PlayBtn");
    await d.tapButton(CHAPTER_ROW);
    await d.until("the story screen", (s) => s.story && s.text);
    await page.waitForTimeout(1000);
    const figures = await page.evaluate(async () => {
      Module._dovra_frame_ms();
      const f0 = dovraPage.frames, t0 = performance.now();
      await new Promise((r) => setTimeout(r, 5000));
      return {fps: (dovraPage.frames - f0) * 1000 / (performance.now() - t0), frameMs: Module._dovra_frame_ms()};
    });
    console.log("story screen: " + figures.fps.toFixed(1) + " frames a second, " + figures.frameMs.toFixed(2) +
                " ms of work a frame (engine, draw list, canvas calls)");
    await context.close();
  } finally {
    await browser.close();
    server.s.close();
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
