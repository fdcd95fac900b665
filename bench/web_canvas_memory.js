#!/usr/bin/env node
// What drawing the web player at a phone's own pixel ratio costs: for each phone size and
// device scale, the canvas the page makes (its pixels and their bytes) and the memory of
// the whole browser (the proportional set size of chromium and every process it started)
// on the first run's language panel over the main menu, and the frame's own work there. The page holds its canvas to a pixel budget (web/page.js); these figures are what
// docs/performance.md records for it.
//
//   node bench/web_canvas_memory.js [--build-web DIR]
"use strict";
const fs = require("fs");
const path = require("path");

const root = path.join(__dirname, "..");
const args = process.argv.slice(2);
const i = args.indexOf("--build-web");
const buildWeb = path.resolve(i >= 0 ? args[i + 1] : path.join(root, "build-web"));
if (!fs.existsSync(path.join(buildWeb, "dovra.wasm"))) {
  console.error("web_canvas_memory: no web player in " + buildWeb + " (build it with ./setup.sh --web)");
  process.exit(1);
}
const {chromium} = require(path.join(root, "node_modules", "playwright-core"));
const {serve} = require(path.join(root, "web", "serve.js"));
const {phonePage, driver} = require(path.join(root, "tests", "web", "page_driver.js"));

const MB = 1024 * 1024;

// The proportional set size of a process and all below it, in bytes.
function treePss(pid) {
  const children = new Map();
  for (const p of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync("/proc/" + p + "/stat", "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(p));
    } catch (e) { /* gone */ }
  }
  let total = 0;
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    try {
      const m = /Pss:\s+(\d+) kB/.exec(fs.readFileSync("/proc/" + p + "/smaps_rollup", "utf8"));
      if (m) total += Number(m[1]) * 1024;
    } catch (e) { /* gone */ }
    todo.push(...(children.get(p) || []));
  }
  return total;
}

// The process started with `arg` on its command line (the first, the parent of the rest).
function processWith(arg) {
  const pids = fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d)).map(Number).sort((a, b) => a - b);
  for (const p of pids) {
    try {
      if (fs.readFileSync("/proc/" + p + "/cmdline", "utf8").split("\0").includes(arg)) return p;
    } catch (e) { /* gone */ }
  }
  throw new Error("no process runs with " + arg);
}

async function measure(url, viewport, scale) {
  // A flag of our own (chromium ignores it) finds the browser's process.
  const mark = "--dovra-measure=" + process.pid + "-" + viewport.width + "-" + scale;
  const browser = await chromium.launch({executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--mute-audio", mark]});
  try {
    const context = await browser.newContext({viewport, hasTouch: true, isMobile: true, deviceScaleFactor: scale});
    const page = await phonePage(context);
    const d = driver(page);
    await page.goto(url);
    await d.started();
    const menu = (label) => d.until(label, (s) => s.texts.find((t) => t.text === label));
    await menu("English (US)");
    await page.waitForTimeout(3000);
    await page.evaluate(() => Module._dovra_frame_ms());
    await page.waitForTimeout(3000);
    const frameMs = await page.evaluate(() => Module._dovra_frame_ms());
    const canvas = await page.evaluate(() => [document.getElementById("screen").width, document.getElementById("screen").height]);
    const pss = treePss(processWith(mark));
    await context.close();
    return {canvas, pss, frameMs};
  } finally {
    await browser.close();
  }
}

async function main() {
  const server = await new Promise((resolve) => {
    const s = serve(buildWeb, 0, (port) => resolve({s, port}));
  });
  const url = "http://127.0.0.1:" + server.port + "/";
  try {
    console.log("phone     scale  canvas       canvas MB  browser PSS  frame work");
    for (const [w, h] of [[360, 740], [390, 844], [412, 915]])
      for (const scale of [1, 2, 3]) {
        const r = await measure(url, {width: w, height: h}, scale);
        const bytes = r.canvas[0] * r.canvas[1] * 4;
        console.log((w + "x" + h).padEnd(10) + String(scale).padStart(5) + "  " + r.canvas.join("x").padEnd(12) +
                    (bytes / MB).toFixed(1).padStart(9) + "  " + (r.pss / MB).toFixed(0).padStart(8) + " MB" +
                    r.frameMs.toFixed(2).padStart(9) + " ms");
      }
  } finally {
    server.s.close();
  }
}

main().catch((e) => {
  console.error(e && e.stack || e);
  process.exit(1);
});
