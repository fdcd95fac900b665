// The page's way in for screen readers and the keyboard: the story's line, speaker and
// answers mirrored into a live region (the engine calls dovraVoice.mirror at each line and
// choice), every button on screen as a real page button over its place on the canvas (Tab
// moves between them, Enter presses; a finger's taps still go to the canvas), and the
// browser's speech synthesis for self-voicing (the engine calls speak and stop).
"use strict";

var dovraVoice = (function () {
  const canvas = document.getElementById("screen");
  const live = document.getElementById("live");
  const holder = document.getElementById("buttons");
  const voice = {
    line: null,   // the last mirrored state
    said: [],     // every text handed to the speech synthesis, for tests
    buttons: 0,   // page buttons shown now
  };

  // ---- speech ----
  function voiceFor(tag) {
    const voices = window.speechSynthesis ? speechSynthesis.getVoices() : [];
    const lower = tag.toLowerCase();
    return voices.find((v) => v.lang.toLowerCase() === lower) ||
           voices.find((v) => v.lang.toLowerCase().startsWith(lower.split("-")[0])) || null;
  }
  voice.speak = function (text, tag, queued) {
    voice.said.push(text);
    if (!window.speechSynthesis || !window.SpeechSynthesisUtterance) return;
    if (!queued) speechSynthesis.cancel();  // a new line cuts off the last one
    const u = new SpeechSynthesisUtterance(text);
    u.lang = tag;
    const v = voiceFor(tag);
    if (v) u.voice = v;
    speechSynthesis.speak(u);
  };
  voice.stop = function () {
    if (window.speechSynthesis) speechSynthesis.cancel();
  };

  // ---- the live region ----
  voice.mirror = function (state) {
    voice.line = state;
    live.lang = state.language ? state.language : "";
    live.dir = state.rtl ? "rtl" : "ltr";
    live.textContent = "";
    if (state.text) {
      const p = document.createElement("p");
      p.className = "line";
      if (state.speaker && !state.narrator) {
        const who = document.createElement("span");
        who.className = "speaker";
        who.textContent = state.speaker + ": ";
        p.appendChild(who);
      }
      p.appendChild(document.createTextNode(state.text));
      live.appendChild(p);
    }
    if (state.answers && state.answers.length) {
      const list = document.createElement("ol");
      list.className = "answers";
      for (const a of state.answers) {
        const item = document.createElement("li");
        item.textContent = a;
        list.appendChild(item);
      }
      live.appendChild(list);
    }
  };

  // ---- real buttons over the canvas ----
  const shown = new Map();  // button path -> page button
  let lastList = "";

  function place(el, box) {
    const r = canvas.getBoundingClientRect();
    const sx = r.width / canvas.width, sy = r.height / canvas.height;
    el.style.left = (r.left + box[0] * sx) + "px";
    el.style.top = (r.top + box[1] * sy) + "px";
    el.style.width = (box[2] * sx) + "px";
    el.style.height = (box[3] * sy) + "px";
  }

  function nameOf(path) {
    const last = path.slice(path.lastIndexOf("/") + 1);
    return last.replace(/([a-z])([A-Z])/g, "$1 $2").replace(/_/g, " ");
  }

  function follow() {
    if (!dovraPage.started) return;
    const text = UTF8ToString(Module._dovra_buttons());
    if (text === lastList) return;
    lastList = text;
    const list = JSON.parse(text);
    const keep = new Set(list.map((b) => b.path));
    for (const [path, el] of shown)
      if (!keep.has(path)) {
        el.remove();
        shown.delete(path);
      }
    let before = null;
    for (let i = list.length - 1; i >= 0; --i) {
      const b = list[i];
      let el = shown.get(b.path);
      if (!el) {
        el = document.createElement("button");
        el.type = "button";
        el.className = "overlay";
        el.dataset.path = b.path;
        el.addEventListener("click", () => Module.ccall("dovra_press", "number", ["string"], [el.dataset.path]));
        el.addEventListener("focus", () => Module.ccall("dovra_focused", null, ["string"], [el.textContent]));
        shown.set(b.path, el);
        holder.insertBefore(el, before);
      } else if (el.nextSibling !== before) {
        holder.insertBefore(el, before);  // the screen's order is the Tab order
      }
      el.textContent = b.label || nameOf(b.path);
      place(el, b.box);
      before = el;
    }
    voice.buttons = shown.size;
  }
  setInterval(follow, 200);
  window.addEventListener("resize", () => { lastList = ""; });

  return voice;
})();
