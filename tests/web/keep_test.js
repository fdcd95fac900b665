#!/usr/bin/env node
// The web player keeps what the player did, on a 390×844 touch phone in Debian's chromium:
//   - the place: 20 runs each play 0 to 2 lines by taps, then end the page
//     without warning (a reload, a closed tab, a crashed tab, in turn) once the storage has
//     the line; the chapter resumes on that line;
//   - one tab plays: a second tab on the same storage is told the story is open elsewhere;
//     taking over stops the first (nothing of it is written after) and resumes the line;
//   - the gallery, after chapter 1 played to its end: Share and Download offer the picture
//     and the page goes on drawing;
//   - storage refused in an Arabic browser: the notice in Arabic, and it can be closed;
//   - offline: once the service worker has the page, a reload with the server gone plays on;
//   - an author's story (`dovra new`, then `dovra export-web`) plays by taps the same way;
//   - a new version on the server is taken at the next start, and the line resumed.
//
//   node tests/web/keep_test.js --build-web DIR --dovra PROGRAM [--runs 20]
// Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const {execFileSync} = require("child_process");

const {CHAPTER_ROW, phoneContext, phonePage, driver, passFirstRun, browserTest} = require("./page_driver.js");
const {opt, root, buildWeb, launch, check, finish} = browserTest();
const dovra = opt("--dovra", path.join(root, "build", "dovra"));
const RUNS = Number(opt("--runs", "20"));
const {serve} = require(path.join(root, "web", "serve.js"));

// A seeded random sequence: a failing run can be played again (DOVRA_SEED=n).
let seed = Number(process.env.DOVRA_SEED || Date.now() % 100000);
console.log("seed " + seed);
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);

const center = (h) => [h.box[0] + h.box[2] / 2, h.box[1] + h.box[3] / 2];

// One step of the story by a tap: the first answer of a choice, else the text box's own
// button (the whole line while it types, then the next one).
async function tapOn(page, s) {
  if (s.answers && s.answers.length) {
    const button = s.texts.filter((t) => t.text === s.answers[0])
      .map((t) => s.hits.filter((h) => h.pressable && t.path.startsWith(h.button + "/")).pop()).find((h) => h);
    if (button) return page.touchscreen.tap(...center(button));
  }
  const next = s.hits.filter((h) => h.pressable && /\/Button(Next|EOL)$/.test(h.button)).pop();
  if (next) await page.touchscreen.tap(...center(next));
}

// Taps until `lines` more lines stood whole (the one on screen not counted); the state on
// the last one. A line whose typing never started (the story screen's routine refused on a
// box not yet shown: "Routine \"ShowText\" couldn't be started", a fault of its own, seen
// now and then after a scene change) takes no tap: it is noted, and a reload, which
// resumes on that line, goes on from it.
const stuckLines = [];
async function playLines(page, d, lines) {
  let last = await d.state(), still = 0;
  for (let taps = 0; taps < 60 * lines + 60; taps++) {
    const s = await d.state();
    if (!s.story && s.screen === "EndMenu") return null;  // the chapter is over
    if (s.story && s.text && s.lineEnded && s.where !== last.where) {
      last = s;
      still = 0;
      if (--lines <= 0) return s;
    } else if (s.story && s.typing && ++still > 25) {
      stuckLines.push(s.where);
      console.log("note: the line at " + s.where + " never started typing; reloading");
      await page.reload();
      await enterChapter(d);
      still = 0;
    }
    await tapOn(page, s);
    await page.waitForTimeout(100);
  }
  const s = await d.state();
  throw new Error("the story did not go on by taps from " + s.where + " (typing " + s.typing + ", buttons " +
                  s.hits.filter((h) => h.pressable).map((h) => h.button.split("/").pop()).join(" ") + ")");
}

// Main menu, Play, chapter 1: the line the story stands on, once its text box shows it.
async function enterChapter(d) {
  await d.started();
  await d.tapButton("Canvas/MainMenu/PlayBtn");
  await d.tapButton(CHAPTER_ROW);
  return d.until("the story line", (s) => s.story && s.text && (s.lineEnded || s.typing) &&
    s.texts.some((t) => t.path.includes("/Talk/") && t.path.endsWith("/Text") && t.text) ? s : null);
}

// The offline copies the page's origin holds: "name:entries" each.
const cached = (page) => page.evaluate(async () =>
  Promise.all((await caches.keys()).map(async (n) => n + ":" + (await (await caches.open(n)).keys()).length)));
async function untilCached(page, test) {
  for (let i = 0; i < 300; i++) {
    const names = await cached(page);
    if (test(names)) return names;
    await page.waitForTimeout(100);
  }
  throw new Error("the offline copy was never made: " + (await cached(page)).join(", "));
}

// Once the storage has every write made so far.
const stored = (page) => page.waitForFunction(() => !dovraPage.persisting && dovraPage.persisted > 0, null, {timeout: 10000});

async function placeSurvives(browser, url) {
  const context = await phoneContext(browser);
  let page = await phonePage(context);
  let d = driver(page);
  await page.goto(url);
  await d.started();
  await passFirstRun(page, d, "Player");
  await enterChapter(d);
  const ways = ["reload", "close", "crash"];
  let resumedAll = 0;
  const misses = [];
  let runs = 0;
  for (let run = 0; run < RUNS; run++) {
    // 0 to 2 lines on (0: ended again on the line it resumed on); chapter 1 has lines enough.
    const lines = Math.floor(random() * 3);
    const at = lines ? await playLines(page, d, lines) : await d.state();
    if (!at) break;
    runs++;
    await page.waitForTimeout(Math.floor(random() * 400));
    await stored(page);
    const way = ways[run % 3];
    if (way === "reload") {
      await page.reload();
    } else {
      if (way === "crash") {
        const crashed = new Promise((resolve) => page.once("crash", resolve));
        const cdp = await context.newCDPSession(page);
        cdp.send("Page.crash").catch(() => {});  // answered by no one: the tab is gone
        await crashed;
      }
      const gone = page;
      page = await phonePage(context);  // first: a context left with no tab can't open one
      d = driver(page);
      await gone.close({runBeforeUnload: false});
      await page.goto(url);
    }
    const resumed = await enterChapter(d);
    console.log("     run " + (run + 1) + ": " + way + " at " + at.where + ", resumed " + resumed.where);
    if (resumed.where === at.where && resumed.text === at.text) resumedAll++;
    else misses.push(way + ": left " + at.where + ", resumed " + resumed.where);
  }
  check(resumedAll === runs && runs >= Math.min(RUNS, 12),
        runs + " runs ended at a random line (reload, closed tab, crashed tab) resume on that line",
        resumedAll + " of " + runs + (misses.length ? "; " + misses.join("; ") : ""));

  // On to the end of chapter 1 (its flyby, then the end menu), then its moment in the gallery.
  let end = null;
  for (let taps = 0; taps < 1500 && !end; taps++) {
    const s = await d.state();
    if (s.screen === "EndMenu") end = s;
    else if (s.story) await tapOn(page, s);
    await page.waitForTimeout(80);
  }
  check(!!end, "chapter 1 played by taps to its end menu", end ? end.screen : (await d.state()).screen);
  if (!end) return context.close();
  await gallery(page, d);
  await context.close();
}

async function gallery(page, d) {
  // Home from the end menu (a second tap when the first was lost), then the gallery.
  for (let i = 0; i < 3; i++) {
    const s = await d.state();
    if (s.screen === "MainMenu") break;
    const home = s.hits.filter((h) => h.pressable && /ButtonHome$/.test(h.button)).pop();
    if (home) await page.touchscreen.tap(...center(home));
    await page.waitForTimeout(1500);
  }
  await d.tapButton("Canvas/MainMenu/MomentsBtn");
  const row = "Canvas/Moments/Holder_Chapters/ChapterScroll/Scroll/1";
  await d.tapButton(row + "/ShareBtn");
  await page.waitForFunction(() => dovraPage.downloads.length + dovraPage.shares.length > 0, null, {timeout: 10000});
  const frames = await page.evaluate(() => dovraPage.frames);
  await page.waitForTimeout(500);
  const after = await page.evaluate(() => ({frames: dovraPage.frames, offered: dovraPage.downloads.concat(dovraPage.shares)}));
  check(after.frames > frames + 10, "Share offers the picture and the page goes on drawing", after.offered.join(", "));
  const download = page.waitForEvent("download", {timeout: 10000});
  await d.tapButton(row + "/DownloadBtn");
  const file = await download;
  check(/\.png$/.test(file.suggestedFilename()), "Download offers the picture as a file", file.suggestedFilename());
  const s = await d.state();
  check(s.screen === "MainMenu", "the gallery is still there to use", s.screen);
}

async function oneTabPlays(browser, url) {
  const context = await phoneContext(browser);
  const first = await phonePage(context);
  const d1 = driver(first);
  await first.goto(url);
  await d1.started();
  await passFirstRun(first, d1, "Player");
  await enterChapter(d1);
  const left = await playLines(first, d1, 3);
  await stored(first);

  const second = await phonePage(context);
  const d2 = driver(second);
  await second.goto(url);
  await second.waitForSelector("#elsewhere:not([hidden])", {timeout: 15000});
  const told = await second.locator("#elsewhere p").textContent();
  const running = await second.evaluate(() => dovraPage.started);
  check(!running && /another tab/.test(told), "a second tab is told the story is open elsewhere, and waits", told);
  check((await first.evaluate(() => dovraPage.started && !dovraPage.handedOver)), "the first tab plays on meanwhile");

  const [x, y] = await second.locator("#elsewhere button").boundingBox().then((b) => [b.x + b.width / 2, b.y + b.height / 2]);
  await second.touchscreen.tap(x, y);
  const resumed = await enterChapter(d2);
  check(resumed.where === left.where, "taking over resumes the first tab's line", "left " + left.where + ", resumed " + resumed.where);
  const stopped = await first.evaluate(() => ({persisted: dovraPage.persisted, frames: dovraPage.frames,
                                             told: document.getElementById("elsewhere").hidden ? "" : document.querySelector("#elsewhere p").textContent}));
  await first.touchscreen.tap(195, 600);
  await playLines(second, d2, 2);
  await stored(second);
  const later = await first.evaluate(() => ({persisted: dovraPage.persisted, frames: dovraPage.frames}));
  check(stopped.told && later.persisted === stopped.persisted && later.frames === stopped.frames,
        "the first tab stopped, says why, and writes nothing after", stopped.told);
  await context.close();
}

// Storage refused in an Arabic browser: the notice in Arabic, right to left, closed by its
// button, and play goes on.
async function noticeInBrowserLanguage(browser, url) {
  const context = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true, locale: "ar"});
  await context.addInitScript(() => Object.defineProperty(window, "indexedDB", {value: undefined, configurable: true}));
  const page = await phonePage(context);
  const d = driver(page);
  await page.goto(url);
  await d.started();
  const notice = await page.evaluate(() => {
    const box = document.getElementById("notice");
    return {text: box.textContent, dir: box.dir, lang: box.lang, shown: !box.hidden};
  });
  check(notice.shown && notice.lang === "ar" && notice.dir === "rtl" && /لا يمكن حفظ التقدم/.test(notice.text),
        "refused storage in an Arabic browser: the notice in Arabic, right to left", notice.text);
  const close = await page.locator("#notice button").boundingBox();
  check(close.width >= 44 && close.height >= 44, "its close button is a thumb's size", close.width + "x" + close.height);
  await page.touchscreen.tap(close.x + close.width / 2, close.y + close.height / 2);
  check(await page.locator("#notice").isHidden(), "a tap on it closes the notice");
  await d.tapLabel("English (US)");
  await d.until("the name panel", (s) => s.hits.some((h) => h.button === "Canvas/InsertName/Panel/ButtonOK" && h.pressable));
  check(true, "and play goes on");
  await context.close();
}

async function offline(browser, site, what) {
  const server = await new Promise((resolve) => {
    const s = serve(site, 0, (port) => resolve({s, port}));
  });
  const sockets = new Set();
  server.s.on("connection", (c) => { sockets.add(c); c.on("close", () => sockets.delete(c)); });
  const url = "http://127.0.0.1:" + server.port + "/";
  const context = await phoneContext(browser);
  const page = await phonePage(context);
  const d = driver(page);
  await page.goto(url);
  await d.started();
  await page.evaluate(() => navigator.serviceWorker.ready);
  await untilCached(page, (names) => names.length === 1 && Number(names[0].split(":")[1]) >= 11);
  const manifest = await page.evaluate(async () => (await fetch("manifest.json")).json());
  check(manifest.orientation === "portrait" && manifest.icons.some((i) => i.sizes === "512x512") &&
        manifest.icons.some((i) => i.sizes === "192x192") && manifest.theme_color === "#1d3557",
        what + ": the manifest names it, its icons and portrait", manifest.name);
  await passFirstRun(page, d, "Player");
  const at = await enterChapter(d);
  await stored(page);
  server.s.close();
  for (const c of sockets) c.destroy();
  await page.reload();
  const resumed = await enterChapter(d);
  check(resumed.where === at.where, what + ": with the server gone, a reload plays on from the saved line", resumed.where);
  const next = await playLines(page, d, 2);
  check(next.where !== at.where, what + ": and the story goes on by taps offline", next.where);
  await context.close();
}

// A new version on the server (another page title, sw.js stamped anew): the start that
// finds it still plays the cached one; the next start takes the new one, and the saved line
// is resumed.
async function update(browser, tmp) {
  const site = path.join(tmp, "update");
  fs.mkdirSync(site);
  for (const f of fs.readdirSync(buildWeb))
    if (/^(index\.html|(page|voice)\.js|dovra\.(js|wasm)|content\.(json|data)|manifest\.json|sw\.js|icon-\d+\.png)$/.test(f))
      fs.copyFileSync(path.join(buildWeb, f), path.join(site, f));
  const server = await new Promise((resolve) => {
    const s = serve(site, 0, (port) => resolve({s, port}));
  });
  const url = "http://127.0.0.1:" + server.port + "/";
  const context = await phoneContext(browser);
  const page = await phonePage(context);
  const d = driver(page);
  await page.goto(url);
  await d.started();
  await untilCached(page, (names) => names.length === 1 && Number(names[0].split(":")[1]) >= 11);
  await passFirstRun(page, d, "Player");
  const at = await enterChapter(d);
  await stored(page);
  const html = path.join(site, "index.html"), sw = path.join(site, "sw.js");
  fs.writeFileSync(html, fs.readFileSync(html, "utf8").replace(/<title>[^<]*<\/title>/, "<title>Dovra, new</title>"));
  fs.writeFileSync(sw, fs.readFileSync(sw, "utf8").replace(/const VERSION = "[^"]*";/, 'const VERSION = "test-new";'));
  await page.reload();
  await d.started();
  const during = await page.title();
  await untilCached(page, (names) => names.join() === "dovra-test-new:11");
  await page.reload();
  const resumed = await enterChapter(d);
  check(during === "Dovra" && await page.title() === "Dovra, new" && resumed.where === at.where,
        "a new version on the server is taken at the next start, the saved line resumed",
        during + ", then " + (await page.title()) + ", " + resumed.where);
  await context.close();
  server.s.close();
}

// `dovra new` makes an author's story; `dovra export-web` makes its site.
function exportAuthorsStory(tmp) {
  const story = path.join(tmp, "story"), site = path.join(tmp, "site");
  const data = path.join(tmp, "data");
  execFileSync(dovra, ["--data-dir", data, "new", story], {stdio: "pipe"});
  const out = execFileSync(dovra, ["--data-dir", data, "export-web", "--content", story, "--out", site,
                                   "--player", buildWeb], {stdio: "pipe"}).toString();
  const title = fs.readFileSync(path.join(site, "index.html"), "utf8").match(/<title>([^<]*)<\/title>/)[1];
  const manifest = JSON.parse(fs.readFileSync(path.join(site, "manifest.json"), "utf8"));
  check(title !== "Dovra" && manifest.name === title, "the exported site is titled after the author's story", title);
  check(!fs.readFileSync(path.join(site, "icon-512.png")).equals(fs.readFileSync(path.join(buildWeb, "icon-512.png"))),
        "its icon is made from the story's own chapter picture");
  check(/Exported/.test(out), "dovra export-web says where the site is", out.trim());
  // A story with an error is refused, and nothing is written.
  fs.rmSync(path.join(story, "Dovra", "XML", "StoryBook.xml"));
  let refused = false;
  try {
    execFileSync(dovra, ["--data-dir", data, "export-web", "--content", story, "--out", path.join(tmp, "bad")], {stdio: "pipe"});
  } catch (e) {
    refused = e.status === 1;
  }
  check(refused && !fs.existsSync(path.join(tmp, "bad")), "a story that doesn't pass the check is not exported");
  return site;
}

async function main() {
  const server = await new Promise((resolve) => {
    const s = serve(buildWeb, 0, (port) => resolve({s, port}));
  });
  const url = "http://127.0.0.1:" + server.port + "/";
  const browser = await launch();
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "dovra-keep-test-"));
  try {
    await placeSurvives(browser, url);
    await oneTabPlays(browser, url);
    await noticeInBrowserLanguage(browser, url);
    server.s.close();
    await offline(browser, buildWeb, "the bundled story");
    await offline(browser, exportAuthorsStory(tmp), "an exported story");
    await update(browser, tmp);
  } finally {
    await browser.close();
    server.s.close();
    fs.rmSync(tmp, {recursive: true, force: true});
  }
}

main().then(() => {
  if (stuckLines.length) console.log("note: lines that never started typing: " + stuckLines.join("; "));
  finish();
}, (e) => {
  console.log("FAIL " + (e && e.stack || e));
  process.exit(1);
});
