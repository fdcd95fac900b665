#!/usr/bin/env node
// The web player for a player who listens and plays by keyboard: headless chromium at phone
// size. The reading panel's "read aloud" switch is found and pressed with Tab and Enter; in
// chapter 1 the live region holds the line on screen with its speaker, the speech synthesis
// is handed the same words, Enter on the focused line goes on to the next one, and at the
// first choice the answers are in the live region and one is chosen by keyboard. A focused
// button's label is said only while reading aloud is on. An Arabic story's live region
// reads right to left, its speaker and line as written.
//
//   node tests/web/voice_test.js --build-web DIR
// Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"use strict";
const path = require("path");

const {CHAPTER_ROW, phoneContext, phonePage, driver, passFirstRun, browserTest} = require("./page_driver.js");
const {opt, root, buildWeb, launch, check, finish} = browserTest();
const {serve} = require(path.join(root, "web", "serve.js"));

// Tab until the page button for `path` has the focus (at most `limit` presses).
async function tabTo(page, test, what, limit = 60) {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press("Tab");
    await page.waitForTimeout(60);
    const focused = await page.evaluate(() => {
      const el = document.activeElement;
      return el && el.classList.contains("overlay") ? {path: el.dataset.path, label: el.textContent} : null;
    });
    if (focused && test(focused)) return focused;
  }
  throw new Error("Tab never reached " + what);
}

const liveText = (page) => page.evaluate(() => document.getElementById("live").textContent);

// An Arabic story: the live region reads right to left, in Arabic, from the written text
// (never the shaped letter forms the canvas is given, which a screen reader can't read).
async function inArabic(browser, url) {
  const page = await phonePage(await phoneContext(browser));
  const d = driver(page);
  await page.goto(url);
  await d.started();
  await d.tapLabel("العربية");
  const field = "Canvas/InsertName/Panel/InputField";
  const hit = await d.until("the name field", (s) => s.hits.find((h) => h.path === field));
  await page.touchscreen.tap(hit.box[0] + hit.box[2] / 2, hit.box[1] + hit.box[3] / 2);
  await page.waitForSelector("#field:not([hidden])");
  await page.keyboard.type("Lena");
  await page.keyboard.press("Enter");
  await d.tapButton("Canvas/InsertName/Panel/ButtonOK");
  await d.tapButton("Canvas/MainMenu/PlayBtn");
  await d.tapButton(CHAPTER_ROW);
  // Tapped on to the first line with a speaker, so the name is checked too.
  for (let i = 0; i < 40; i++) {
    const s = await d.state();
    if (/: /.test(await liveText(page))) break;
    const next = s.hits.filter((h) => h.pressable && /\/Button(Next|EOL)$/.test(h.button)).pop();
    if (next) await page.touchscreen.tap(next.box[0] + next.box[2] / 2, next.box[1] + next.box[3] / 2);
    await page.waitForTimeout(150);
  }
  await page.waitForTimeout(300);
  const live = await page.evaluate(() => {
    const el = document.getElementById("live");
    return {dir: el.dir, lang: el.lang, text: el.textContent};
  });
  check(live.dir === "rtl" && live.lang === "ar", "the Arabic live region reads right to left, in Arabic", live.dir + " " + live.lang);
  check(/[\u0600-\u06FF]/.test(live.text) && !/[\uFB50-\uFDFF\uFE70-\uFEFF]/.test(live.text),
        "it holds the speaker and the line as written, not their shaped forms", live.text);
  check(live.text.includes(": "), "a speaker's line names the speaker", live.text);
}

async function main() {
  const server = await new Promise((resolve) => {
    const s = serve(buildWeb, 0, (port) => resolve({s, port}));
  });
  const browser = await launch();
  try {
    const page = await phonePage(await phoneContext(browser));
    const d = driver(page);
    await page.goto("http://127.0.0.1:" + server.port + "/");
    await d.started();
    await passFirstRun(page, d, "Lena");

    // The options, then the reading panel and its switch, by keyboard alone.
    await d.until("the main menu", (s) => s.hits.some((h) => h.button === "Canvas/MainMenu/OptionsBtn" && h.pressable));
    await page.waitForTimeout(500);
    await tabTo(page, (f) => f.path === "Canvas/MainMenu/OptionsBtn", "the options button");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(1200);  // the panel opens
    await tabTo(page, (f) => f.label === "Reading", "the Reading button");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(800);
    const voicing = await tabTo(page, (f) => f.path.endsWith("/SelfVoicing"), "the read-aloud switch");
    check(voicing.label === "Read aloud: off", "the read-aloud switch says it is off", voicing.label);
    await page.keyboard.press("Enter");
    await page.waitForTimeout(400);
    const switched = await page.evaluate(() => document.activeElement.textContent);
    check(switched === "Read aloud: on", "Enter switched reading aloud on", switched);
    check(!(await page.evaluate(() => dovraVoice.said)).includes("Read aloud: off"), "nothing was said while reading aloud was off");
    const next = await tabTo(page, () => true, "the next button", 1);
    await page.waitForTimeout(200);
    check((await page.evaluate(() => dovraVoice.said)).includes(next.label), "now a focused button's label is said", next.label);
    await page.keyboard.press("Escape");  // the back key: the reading panel, then the options close
    await page.waitForTimeout(600);
    await page.keyboard.press("Escape");
    await page.waitForTimeout(600);

    await d.tapButton("Canvas/MainMenu/PlayBtn");
    await d.tapButton(CHAPTER_ROW);
    const first = await d.until("the first line", (s) => (s.story && s.text && s.lineEnded ? s : null), 30);
    await page.waitForTimeout(300);
    const live = await liveText(page);
    check(live.includes(first.text), "the live region holds the line on screen", live);
    const said = await page.evaluate(() => dovraVoice.said);
    check(said.some((t) => t.includes(first.text)), "the line was handed to the speech synthesis", said.slice(-2).join(" | "));

    // Keyboard play: the line is a button; Enter on it goes on.
    let lines = 0, atChoice = null;
    for (let step = 0; step < 120 && !atChoice; step++) {
      const s = await d.state();
      if (s.story && s.answers.length > 0 && s.hits.filter((h) => h.pressable).length >= s.answers.length) {
        atChoice = s;
        break;
      }
      const before = await liveText(page);
      const focus = await page.evaluate(() => {
        const el = [...document.querySelectorAll(".overlay")].find((b) => /\/Button(Next|EOL)$/.test(b.dataset.path));
        if (el) el.focus();
        return !!el;
      });
      if (focus) await page.keyboard.press("Enter");
      await page.waitForTimeout(150);
      if ((await liveText(page)) !== before) lines++;
    }
    check(lines >= 3, "Enter moved the story on line by line", lines + " lines");
    check(!!atChoice, "keyboard play reached the first choice", atChoice && atChoice.where);
    if (atChoice) {
      await page.waitForTimeout(1500);
      const region = await liveText(page);
      check(atChoice.answers.every((a) => region.includes(a)), "the answers are in the live region", region);
      const answer = await tabTo(page, (f) => atChoice.answers.includes(f.label), "an answer");
      await page.keyboard.press("Enter");
      const after = await d.until("the answer's line", (s) => (s.story && s.answers.length === 0 && s.text ? s : null));
      check(true, "an answer was chosen by keyboard", answer.label + " -> " + after.text);
    }
    await inArabic(browser, "http://127.0.0.1:" + server.port + "/");
  } finally {
    await browser.close();
    server.s.close();
  }
  finish();
}

main().catch((e) => {
  console.log("FAIL " + (e && e.stack || e));
  process.exit(1);
});
