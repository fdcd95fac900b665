#!/usr/bin/env node
// The web player under a finger, in Debian's chromium with touch on a 390×844 phone at
// device scale 3: the canvas is drawn at the full pixel ratio, the page doesn't block zoom,
// its `lang` and `dir` follow the story language; a swipe on the chapter list opens no row
// and scrolls the avatar editor's rows, a tap on a row opens it, a swipe down on the story
// screen opens the history, a tap on a colour slider's track puts the handle there and a
// drag moves it; a phone held sideways is asked to turn; at 390×844, 360×740 and 412×915 no
// button covers a language button of the options.
//
//   node tests/web/touch_test.js --build-web DIR
// Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"use strict";
const path = require("path");

const {CHAPTER_ROW, phonePage, driver, browserTest} = require("./page_driver.js");
const {opt, root, buildWeb, launch, check, finish} = browserTest();
const {serve} = require(path.join(root, "web", "serve.js"));
const SCALE = 3;

// A finger on the page: canvas pixels (what the state reports) to CSS pixels, and touches
// sent as the browser's own (CDP), so that the page sees pointer events as from a phone.
function finger(page, cdp) {
  const f = {
    ratio: () => page.evaluate(() => document.getElementById("screen").width / document.getElementById("screen").clientWidth),
    async touch(type, x, y) {
      await cdp.send("Input.dispatchTouchEvent", {type, touchPoints: type === "touchEnd" ? [] : [{x, y}]});
    },
    // From (x1, y1) to (x2, y2) in CSS pixels, over `steps` moves a frame apart.
    async swipe(x1, y1, x2, y2, steps = 12) {
      await f.touch("touchStart", x1, y1);
      for (let i = 1; i <= steps; i++) {
        await f.touch("touchMove", x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
        await page.waitForTimeout(16);
      }
      await f.touch("touchEnd");
    },
    async tap(x, y) {
      await f.touch("touchStart", x, y);
      await page.waitForTimeout(30);
      await f.touch("touchEnd");
    },
    // The middle of a canvas box, in CSS pixels.
    async centre(box) {
      const r = await f.ratio();
      return [(box[0] + box[2] / 2) / r, (box[1] + box[3] / 2) / r];
    },
    async tapBox(box) {
      const [x, y] = await f.centre(box);
      await f.tap(x, y);
    },
  };
  return f;
}

async function phone(browser, viewport = {width: 390, height: 844}) {
  const context = await browser.newContext({viewport, hasTouch: true, isMobile: true, deviceScaleFactor: SCALE});
  const page = await phonePage(context);
  const cdp = await context.newCDPSession(page);
  return {context, page, d: driver(page), f: finger(page, cdp)};
}

// The topmost pressable region of a button, or of the button whose label reads `label`.
function buttonHit(s, button) {
  return s.hits.filter((h) => h.button === button && h.pressable).pop();
}
function labelHit(s, label) {
  for (const t of s.texts.filter((t) => t.text === label)) {
    const h = s.hits.filter((h) => h.pressable && t.path.startsWith(h.button + "/")).pop();
    if (h) return h;
  }
  return null;
}
async function tapButton(p, button) {
  await p.f.tapBox((await p.d.until(button, (s) => buttonHit(s, button))).box);
}
async function tapLabel(p, label) {
  await p.f.tapBox((await p.d.until("a button labelled " + label, (s) => labelHit(s, label))).box);
}
const pageLanguage = (page) => page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]);

async function main() {
  const server = await new Promise((resolve) => {
    const s = serve(buildWeb, 0, (port) => resolve({s, port}));
  });
  const url = "http://127.0.0.1:" + server.port + "/";
  const browser = await launch();
  try {
    await swipesAndSliders(browser, url);
    await optionsAtEveryPhoneSize(browser, url);
    await rightToLeftPage(browser, url);
    await sideways(browser, url);
  } finally {
    await browser.close();
    server.s.close();
  }
}

async function swipesAndSliders(browser, url) {
  const p = await phone(browser);
  const {page, d, f} = p;
  await page.goto(url);
  await d.started();
  const size = await page.evaluate(() => [document.getElementById("screen").width, document.getElementById("screen").height]);
  check(size[0] === 390 * SCALE && size[1] === 844 * SCALE, "the canvas is drawn at the device's pixel ratio", size.join("x"));
  const viewportMeta = await page.evaluate(() => document.querySelector("meta[name=viewport]").content);
  check(!/user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\D|$)/.test(viewportMeta), "the page doesn't block zoom", viewportMeta);

  await tapLabel(p, "English (US)");
  await d.until("the name panel", (s) => buttonHit(s, "Canvas/InsertName/Panel/ButtonOK"));
  check(JSON.stringify(await pageLanguage(page)) === '["en-US","ltr"]', "English: the page's lang and dir", await pageLanguage(page));
  const field = await d.until("the name field", (s) => s.hits.find((h) => h.path === "Canvas/InsertName/Panel/InputField"));
  await f.tapBox(field.box);
  await page.waitForSelector("#field:not([hidden])");
  await page.keyboard.type("Ana");
  await page.keyboard.press("Enter");
  await tapButton(p, "Canvas/InsertName/Panel/ButtonOK");
  await tapButton(p, "Canvas/MainMenu/PlayBtn");

  // The chapter list (it shows all five chapters here, held at its top): a swipe that starts
  // on the first row opens nothing, and the row stays where it was.
  const row = await d.until("the first chapter row", (s) => buttonHit(s, CHAPTER_ROW));
  await page.waitForTimeout(800);  // the list's panel has finished opening
  const before = buttonHit(await d.state(), CHAPTER_ROW);
  const [rx, ry] = await f.centre(before.box);
  await f.swipe(rx, ry, rx, ry - 250);
  await page.waitForTimeout(800);
  const afterSwipe = await d.state();
  check(afterSwipe.screen === "MainMenu" && !afterSwipe.story, "a swipe that starts on a chapter row doesn't open it", afterSwipe.screen);
  const back = buttonHit(afterSwipe, CHAPTER_ROW);
  check(back && Math.abs(back.box[1] - row.box[1]) < 4, "a list that fits its view stays at its top",
        back && Math.round(back.box[1]) + " against " + Math.round(row.box[1]));
  await f.tapBox(back.box);
  await d.until("the story screen", (s) => s.story);
  check(true, "a tap on the row opens the chapter");

  // The story screen: a finger swept down opens the history of the lines read, and its
  // Close button closes it.
  await page.waitForTimeout(3000);  // the chapter's title has gone
  await f.swipe(195, 250, 195, 650);
  const inHistory = (s) => s.texts.some((t) => t.path.startsWith("Canvas/Panel/ReadingAids/History/"));
  const opened = await d.until("the history panel", inHistory, 5).catch(() => null);
  check(!!opened, "a swipe down on the story screen opens the history");
  if (opened) {
    await tapButton(p, "Canvas/Panel/ReadingAids/History/ButtonClose");
    const closed = await d.until("the history closed", (s) => !inHistory(s), 5).catch(() => null);
    check(!!closed, "its Close button closes it");
  }

  // The avatar editor: its rows follow a sideways swipe; the colour sliders a finger.
  const rows = "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_";
  await tapButton(p, "Canvas/Panel/ButtonEditor");
  const firstRow = await d.until("the editor's rows", (s) => s.screen === "EditorCharacter" && buttonHit(s, rows + "1"));
  await page.waitForTimeout(1500);  // the rows' panel has slid in
  const rowBefore = buttonHit(await d.state(), rows + "1") || firstRow;
  const [ex, ey] = await f.centre(rowBefore.box);
  await f.swipe(ex + 100, ey, ex - 150, ey);
  await page.waitForTimeout(500);
  const rowAfter = buttonHit(await d.state(), rows + "1");
  check(!rowAfter || rowAfter.box[0] < rowBefore.box[0] - 100 * SCALE, "a swipe scrolls the editor's rows",
        "row at x " + Math.round(rowBefore.box[0]) + ", then " + (rowAfter ? Math.round(rowAfter.box[0]) : "out of view"));

  const hue = "Canvas/MainMenu/ColorPicker/SliderHue";
  let slider = (await d.state()).sliders.find((s) => s.path === hue);
  if (!slider) {  // the colour picker shows for a row that takes a colour
    await f.swipe(ex - 150, ey, ex + 400, ey);
    await tapButton(p, rows + "2");
    slider = (await d.until("the hue slider", (s) => s.sliders.find((x) => x.path === hue)));
  }
  const r = await f.ratio();
  const at = (t) => [(slider.track[0] + (slider.track[2] - slider.track[0]) * t) / r,
                     (slider.track[1] + (slider.track[3] - slider.track[1]) * t) / r];
  const hueNow = async () => (await d.state()).sliders.find((s) => s.path === hue).value;
  await f.tap(...at(0.25));
  await page.waitForTimeout(100);
  const tapped = await hueNow();
  check(Math.abs(tapped - 0.25) < 0.03, "a tap on the hue track puts the handle there", tapped.toFixed(3));
  const [x1, y1] = at(0.25), [x2, y2] = at(0.8);
  await f.swipe(x1, y1, x2, y2);
  await page.waitForTimeout(100);
  const dragged = await hueNow();
  check(Math.abs(dragged - 0.8) < 0.03, "the handle follows a finger's drag", dragged.toFixed(3));
  await f.swipe(x2, y2, x2 + 300, y2 + 40);  // past the track's end, and off it sideways
  await page.waitForTimeout(100);
  check((await hueNow()) === 1, "dragged past the end, it stays at the end", String(await hueNow()));
  check((await d.state()).screen === "EditorCharacter", "the sliders' drags left the editor open");
  await p.context.close();
}

// The options at each phone size: every language button takes the tap at its middle (no
// other button drawn over it, the name and privacy buttons below included).
async function optionsAtEveryPhoneSize(browser, url) {
  for (const viewport of [{width: 390, height: 844}, {width: 360, height: 740}, {width: 412, height: 915}]) {
    const p = await phone(browser, viewport);
    await p.page.goto(url);
    await p.d.started();
    await tapLabel(p, "English (US)");
    await tapButton(p, "Canvas/InsertName/Panel/ButtonOK");  // no name typed: the panel closes
    await p.page.waitForTimeout(1200);
    await tapButton(p, "Canvas/MainMenu/OptionsBtn");
    await p.d.until("the options", (s) => buttonHit(s, "Canvas/Options/Panel/LanguageHolder/_ko"));
    await p.page.waitForTimeout(800);
    const s = await p.d.state();
    const buttons = s.hits.filter((h) => h.pressable && h.path === h.button && /Options\/Panel\/LanguageHolder\//.test(h.button));
    const covered = buttons.filter((b) => {
      const x = b.box[0] + b.box[2] / 2, y = b.box[1] + b.box[3] / 2;
      const top = s.hits.slice().reverse().find((h) => x >= h.box[0] && x < h.box[0] + h.box[2] && y >= h.box[1] && y < h.box[1] + h.box[3]);
      return !top || top.button !== b.button;
    }).map((b) => b.button.split("/").pop());
    check(buttons.length >= 20 && covered.length === 0, viewport.width + "x" + viewport.height + ": every language button of the options takes its tap",
          buttons.length + " buttons" + (covered.length ? ", covered: " + covered.join(" ") : ""));
    await p.context.close();
  }
}

// The story in Arabic on the narrowest phone: every language button is a thumb's 44 CSS px
// at least, and the page says the story's language (lang "ar", right to left).
async function rightToLeftPage(browser, url) {
  const p = await phone(browser, {width: 360, height: 740});
  await p.page.goto(url);
  await p.d.started();
  const panel = await p.d.until("the language panel", (s) => labelHit(s, "العربية") && s);
  const ratio = await p.f.ratio();
  const languages = panel.hits.filter((h) => h.pressable && h.path === h.button && /LanguageHolder\//.test(h.button));
  const smallest = Math.min(...languages.map((h) => Math.min(h.box[2], h.box[3]) / ratio));
  check(languages.length >= 20 && smallest >= 44 - 0.5, "at 360 px wide every language button is 44 CSS px or more",
        languages.length + " buttons, the smallest side " + smallest.toFixed(1) + " px");
  await tapLabel(p, "العربية");
  await p.d.until("the name panel", (s) => buttonHit(s, "Canvas/InsertName/Panel/ButtonOK"));
  await p.page.waitForTimeout(100);
  check(JSON.stringify(await pageLanguage(p.page)) === '["ar","rtl"]', "Arabic: the page's lang and dir",
        await pageLanguage(p.page));
  await p.context.close();
}

// A phone held sideways shows the "turn your phone" screen over the story, held upright not.
async function sideways(browser, url) {
  const p = await phone(browser, {width: 844, height: 390});
  await p.page.goto(url);
  await p.d.started();
  const turn = p.page.locator("#turn");
  check(await turn.isVisible() && /upright/.test(await turn.textContent()), "held sideways: the page asks to turn the phone",
        await turn.textContent());
  await p.page.setViewportSize({width: 390, height: 844});
  await p.page.waitForTimeout(200);
  check(!(await turn.isVisible()), "held upright: no such screen");
  await p.context.close();
}

main().then(() => {
  finish();
}, (e) => {
  console.log("FAIL " + (e && e.stack || e));
  process.exit(1);
});
