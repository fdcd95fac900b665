// What the browser tests and the web benchmarks share: how a test starts (browserTest), a
// phone's page in chromium, what the web player shows (dovraPage.state()), and taps on it as
// a finger's.
"use strict";

const VIEWPORT = {width: 390, height: 844};
const CHAPTER_ROW = "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0";

async function phonePage(context) {
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("page error: " + e.message));
  page.on("console", (m) => { if (m.type() === "error") console.log("console: " + m.text()); });
  return page;
}

function phoneContext(browser) {
  return browser.newContext({viewport: VIEWPORT, hasTouch: true, isMobile: true, deviceScaleFactor: 1});
}

// The page's helpers: what is on screen, and taps on it as a finger's.
function driver(page) {
  const d = {
    state: () => page.evaluate(() => dovraPage.state()),
    async until(what, test, seconds = 20) {
      const end = Date.now() + seconds * 1000;
      for (;;) {
        const s = await d.state();
        const got = test(s);
        if (got) return got;
        if (Date.now() > end) throw new Error("timed out waiting for " + what + " (screen " + s.screen + ")");
        await page.waitForTimeout(50);
      }
    },
    // The middle of the topmost pressable region of a button (canvas pixels are CSS pixels
    // at a device scale of 1).
    async tapButton(button, seconds) {
      const hit = await d.until(button, (s) => s.hits.filter((h) => h.button === button && h.pressable).pop(), seconds);
      await page.touchscreen.tap(hit.box[0] + hit.box[2] / 2, hit.box[1] + hit.box[3] / 2);
    },
    async tapLabel(label, seconds) {
      const button = await d.until("a button labelled " + label, (s) => {
        for (const t of s.texts.filter((t) => t.text === label)) {
          const h = s.hits.filter((h) => h.pressable && t.path.startsWith(h.button + "/")).pop();
          if (h) return h.button;
        }
        return null;
      }, seconds);
      await d.tapButton(button);
    },
    async started() {
      await page.waitForFunction(() => window.dovraPage && dovraPage.started && dovraPage.frames > 2, null, {timeout: 30000});
    },
  };
  return d;
}

// The first run's panels: the story language (English, US), then the name, typed.
async function passFirstRun(page, d, name) {
  await d.tapLabel("English (US)");
  const field = "Canvas/InsertName/Panel/InputField";
  const fieldHit = await d.until("the name field", (s) => s.hits.find((h) => h.path === field));
  await page.touchscreen.tap(fieldHit.box[0] + fieldHit.box[2] / 2, fieldHit.box[1] + fieldHit.box[3] / 2);
  await page.waitForSelector("#field:not([hidden])");
  await page.keyboard.type(name);
  await page.keyboard.press("Enter");
  await d.tapButton("Canvas/InsertName/Panel/ButtonOK");
}

// What every browser test starts with: its options (`--build-web DIR`, `--chromium PATH`, and
// its own through `opt`), skipping with status 77 and the reason when the web player, Debian's
// chromium or playwright-core is missing, headless chromium launched, and the tally of its
// checks (`finish` prints it and exits 1 when one failed).
function browserTest() {
  const fs = require("fs");
  const path = require("path");
  const args = process.argv.slice(2);
  const opt = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : fallback;
  };
  const root = path.join(__dirname, "..", "..");
  const buildWeb = path.resolve(opt("--build-web", path.join(root, "build-web")));
  const chromiumPath = opt("--chromium", "/usr/bin/chromium");
  const skip = (why) => {
    console.log("SKIPPED: " + why);
    process.exit(77);
  };
  if (!fs.existsSync(path.join(buildWeb, "dovra.wasm"))) skip("the web player is not built (" + buildWeb + "): run ./setup.sh --web");
  if (!fs.existsSync(chromiumPath)) skip("no chromium at " + chromiumPath + ": run ./setup.sh --web (it installs Debian's chromium)");
  let chromium;
  try {
    ({chromium} = require(path.join(root, "node_modules", "playwright-core")));
  } catch (e) {
    skip("playwright-core is not installed: run ./setup.sh --web (it runs npm install)");
  }
  let failures = 0;
  return {
    opt, root, buildWeb,
    launch: () => chromium.launch({executablePath: chromiumPath, args: ["--no-sandbox", "--mute-audio"]}),
    check(ok, what, detail) {
      console.log((ok ? "ok   " : "FAIL ") + what + (detail !== undefined ? ": " + detail : ""));
      if (!ok) failures++;
    },
    finish() {
      console.log(failures ? failures + " check(s) failed" : "all checks passed");
      process.exit(failures ? 1 : 0);
    },
  };
}

module.exports = {VIEWPORT, CHAPTER_ROW, phoneContext, phonePage, driver, passFirstRun, browserTest};
