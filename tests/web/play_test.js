#!/usr/bin/env node
// The web player in a real browser: Debian's chromium, headless, in a phone's portrait
// viewport with touch. A first run passes the language and name panels by taps and typing,
// plays chapter 1 by taps to its first choice, answers it, goes to the background (the
// story saves) and reloads: no first-run panels, and the chapter resumes at the saved line.
// The story screen at the first choice is compared with `dovra shot` of the same state.
// A second page without browser storage shows one notice and plays on.
//
//   node tests/web/play_test.js --build-web DIR --dovra PROGRAM
// Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const {execFileSync} = require("child_process");

const {VIEWPORT, CHAPTER_ROW, phoneContext, phonePage, driver, passFirstRun, browserTest} = require("./page_driver.js");
const {opt, root, buildWeb, launch, check, finish} = browserTest();
const dovra = opt("--dovra", path.join(root, "build", "dovra"));
const {serve} = require(path.join(root, "web", "serve.js"));

async function main() {
  const server = await new Promise((resolve) => {
    const s = serve(buildWeb, 0, (port) => resolve({s, port}));
  });
  const url = "http://127.0.0.1:" + server.port + "/";
  const browser = await launch();
  try {
    await playAndResume(browser, url);
    await withoutStorage(browser, url);
  } finally {
    await browser.close();
    server.s.close();
  }
}

async function playAndResume(browser, url) {
  const context = await phoneContext(browser);
  const page = await phonePage(context);
  const d = driver(page);
  await page.goto(url);
  await d.started();
  const firstPaint = await page.evaluate(() => dovraPage.firstPaint);
  check(firstPaint > 0, "the page drew its first frame", Math.round(firstPaint) + " ms after navigation");

  // First run: language, then the name panel (typed through the page's own input).
  await passFirstRun(page, d, "Player");
  await d.tapButton("Canvas/MainMenu/PlayBtn");
  await d.tapButton(CHAPTER_ROW);

  // Chapter 1 by taps to its first choice.
  const seen = [];  // the lines that stood whole, by position, in order
  let atChoice = null;
  for (let taps = 0; taps < 200 && !atChoice; taps++) {
    const s = await d.state();
    if (s.story && s.answers.length > 0) {
      atChoice = s;
      break;
    }
    if (s.story && s.lineEnded && !seen.includes(s.where)) seen.push(s.where);
    // The text box's own buttons: the whole line while it types, then the next one.
    const next = s.hits.filter((h) => h.pressable && /\/Button(Next|EOL)$/.test(h.button)).pop();
    if (next) await page.touchscreen.tap(next.box[0] + next.box[2] / 2, next.box[1] + next.box[3] / 2);
    await page.waitForTimeout(120);
  }
  check(atChoice !== null, "chapter 1 played by taps to its first choice", atChoice && atChoice.where);
  if (!atChoice) return;

  // All answers revealed and the stage settled, as the native shot lets it settle.
  await d.until("every answer", (s) => s.answers.length > 0 && s.hits.filter((h) => h.pressable).length >= s.answers.length);
  await page.waitForTimeout(2000);
  await page.waitForFunction(() => dovraPage.loadingPictures === 0);
  const webShot = await page.screenshot();
  const scene = atChoice.where.split(", ")[1];
  const lineInScene = seen.filter((w) => w.split(", ")[1] === scene).length + 1;  // the question counts
  await compareWithNative(browser, webShot, scene, lineInScene);

  // Answer it: the response's first line follows.
  const s0 = await d.state();
  const answer = s0.answers[0];
  const answerButton = s0.texts.filter((t) => t.text === answer)
    .map((t) => s0.hits.filter((h) => h.pressable && t.path.startsWith(h.button + "/")).pop()).find((h) => h);
  check(!!answerButton, "the first answer is a button on screen", answer);
  if (!answerButton) return;
  await page.touchscreen.tap(answerButton.box[0] + answerButton.box[2] / 2, answerButton.box[1] + answerButton.box[3] / 2);
  const after = await d.until("the answer's line", (s) => s.story && s.answers.length === 0 && (s.lineEnded || s.typing) && s.text ? s : null);
  check(true, "the answer was taken", after.where + " \"" + after.text + "\"");

  // The page hidden is the app in the background: the story saves, the page flushes.
  const flushed = await page.evaluate(() => dovraPage.persisted);
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", {value: "hidden", configurable: true});
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await page.waitForFunction((n) => dovraPage.persisted > n && !dovraPage.persisting, flushed, {timeout: 10000});
  check(true, "the save reached the browser's storage");

  await page.reload();
  await d.started();
  await d.until("the main menu", (s) => s.screen === "MainMenu" && s.hits.some((h) => h.button === "Canvas/MainMenu/PlayBtn" && h.pressable));
  await page.waitForTimeout(1000);
  const menu = await d.state();
  check(!menu.texts.some((t) => t.text === "Choose story language:") && !menu.hits.some((h) => h.path.startsWith("Canvas/InsertName")),
        "after the reload the first-run panels don't come back");
  await d.tapButton("Canvas/MainMenu/PlayBtn");
  await d.tapButton(CHAPTER_ROW);
  const resumed = await d.until("the story line", (s) => s.story && s.text && (s.lineEnded || s.typing) ? s : null);
  check(resumed.where === after.where && resumed.text === after.text, "the story resumed at the saved line",
        "saved " + after.where + ", resumed " + resumed.where + " \"" + resumed.text + "\"");
  await context.close();
}

// The web page's picture and the native offscreen render of the same state, compared in
// the browser: mean difference per channel on a quarter-size copy (text edges and
// half-pixel placement differ between the two font engines; the layout must not).
async function compareWithNative(browser, webShot, scene, line) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "dovra-web-test-"));
  const shots = {};
  try {
    for (const [name, sceneArg, lineArg] of [["same", scene, line], ["other", scene, Math.max(1, line - 1)]]) {
      const out = path.join(tmp, name + ".png");
      execFileSync(dovra, ["shot", "--chapter", "1", "--scene", sceneArg, "--line", String(lineArg), "--size",
                           VIEWPORT.width + "x" + VIEWPORT.height, "--settle", "2", "--out", out], {stdio: "pipe"});
      shots[name] = fs.readFileSync(out).toString("base64");
    }
    fs.writeFileSync(path.join(tmp, "web.png"), webShot);
  } finally {
    if (!process.env.DOVRA_KEEP_SHOTS) fs.rmSync(tmp, {recursive: true, force: true});
    else console.log("shots kept in " + tmp);
  }
  const page = await browser.newPage();
  const diff = await page.evaluate(async ([web, same, other]) => {
    async function pixels(b64) {
      const img = new Image();
      img.src = "data:image/png;base64," + b64;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = Math.round(img.width / 4);
      c.height = Math.round(img.height / 4);
      const g = c.getContext("2d");
      g.imageSmoothingQuality = "high";
      g.drawImage(img, 0, 0, c.width, c.height);
      return g.getImageData(0, 0, c.width, c.height).data;
    }
    const [a, b, o] = await Promise.all([pixels(web), pixels(same), pixels(other)]);
    const mean = (x, y) => {
      let sum = 0, n = 0;
      for (let i = 0; i < x.length; i += 4)
        for (let k = 0; k < 3; k++) { sum += Math.abs(x[i + k] - y[i + k]); n++; }
      return sum / n / 255;
    };
    return {same: mean(a, b), other: mean(a, o), nativeSteps: mean(b, o)};
  }, [webShot.toString("base64"), shots.same, shots.other]);
  await page.close();
  const pct = (v) => (v * 100).toFixed(2) + " %";
  check(diff.same < 0.04, "the story screen matches the native render of the same state (" + scene + ", line " + line + ")",
        "mean difference " + pct(diff.same));
  check(diff.same < diff.other, "it is nearer to that state than to the line before",
        pct(diff.same) + " against " + pct(diff.other));
}

// Browser storage refused: one notice, and the story plays on without saving.
async function withoutStorage(browser, url) {
  const context = await phoneContext(browser);
  await context.addInitScript(() => {
    Object.defineProperty(window, "indexedDB", {value: undefined, configurable: true});
  });
  const page = await phonePage(context);
  const d = driver(page);
  await page.goto(url);
  await d.started();
  const notice = await page.locator("#notice").textContent();
  const visible = await page.locator("#notice").isVisible();
  check(visible && /can't be saved/.test(notice), "refused storage: one visible notice", notice);
  await d.tapLabel("English (US)");
  await d.until("the name panel", (s) => s.hits.some((h) => h.button === "Canvas/InsertName/Panel/ButtonOK" && h.pressable));
  check(true, "refused storage: play goes on");
  await context.close();
}

main().then(() => {
  finish();
}, (e) => {
  console.log("FAIL " + (e && e.stack || e));
  process.exit(1);
});
