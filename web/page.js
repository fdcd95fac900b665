// The web player's page: the canvas the draw list is drawn on (sprites from the sheets'
// pictures, fills, text with the browser's fonts), the input (a tap is a tap on the button
// under it; Escape and the browser's back gesture are the back key; a hidden page is the
// app in the background), Web Audio for the story's sound, the content pack (content.json
// and content.data) unpacked under /content, and the browser's storage (IndexedDB) under
// the data folder, flushed after every save. One tab at a time plays on that storage; the
// page works offline once its service worker has cached it.
"use strict";

var dovraPage = (function () {
  const canvas = document.getElementById("screen");
  const ctx = canvas.getContext("2d");
  const noticeBox = document.getElementById("notice");
  const stoppedBox = document.getElementById("stopped");
  const page = {
    started: false,       // the engine runs
    firstPaint: 0,        // ms after navigation start of the first frame drawn
    frames: 0,
    persisted: 0,         // flushes of the data folder that reached the browser's storage
    persisting: false,
    storageError: "",
    loadingPictures: 0,
  };

  // ---- layout: portrait, filling a phone held upright ----
  // The canvas takes the whole viewport of a phone held upright (the screens stretch to any
  // height) and a 9:16 band of a wider screen, at the device's own pixel ratio, held to a
  // budget of canvas pixels (docs/performance.md has what it costs). A phone held sideways
  // is asked to turn upright: the story's screens are portrait.
  const CANVAS_PIXEL_BUDGET = 4.5e6;  // 18 MB at 4 bytes a pixel: a 412×915 phone at 3×
  const turnBox = document.getElementById("turn");
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let w = vw, h = vh;
    if (vw / vh > 9 / 16) w = Math.round(vh * 9 / 16);
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    const ratio = Math.min(window.devicePixelRatio || 1, Math.sqrt(CANVAS_PIXEL_BUDGET / (w * h)));
    canvas.width = Math.round(w * ratio);
    canvas.height = Math.round(h * ratio);
    turnBox.hidden = !(vw > vh && vh < 600 && window.matchMedia("(pointer: coarse)").matches);
  }
  window.addEventListener("resize", layout);
  layout();
  page.canvasWidth = () => canvas.width;
  page.canvasHeight = () => canvas.height;

  // ---- the story's language: the page's lang and dir, the "turn your phone" text ----
  page.language = function (tag, rtl, turnPhone) {
    document.documentElement.lang = tag;
    document.documentElement.dir = rtl ? "rtl" : "ltr";
    if (turnPhone) turnBox.querySelector("p").textContent = turnPhone;
  };

  // ---- notices and the stop page ----
  // One notice at a time (the first reason stands), with a button that closes it.
  page.notice = function (text, lang, detail) {
    if (!noticeBox.hidden) return;
    const span = noticeBox.querySelector("span");
    span.textContent = text;
    if (detail) {  // the browser's own words, in their own direction
      const bdi = document.createElement("bdi");
      bdi.textContent = "(" + detail + ")";
      span.append(" ", bdi);
    }
    noticeBox.lang = lang || "en";
    noticeBox.dir = /^(ar|fa)/.test(noticeBox.lang) ? "rtl" : "ltr";
    noticeBox.hidden = false;
  };
  noticeBox.querySelector("button").addEventListener("click", () => { noticeBox.hidden = true; });

  // The browser's storage refused: said in the browser's language (the story's language is
  // kept in that storage), with the reason as the browser gave it.
  const NO_STORAGE = {
    "en": "Progress can't be saved in this browser. The story goes on without saving.",
    "ar": "لا يمكن حفظ التقدم في هذا المتصفح. تستمر القصة دون حفظ.",
    "fa": "پیشرفت در این مرورگر ذخیره نمی‌شود. داستان بدون ذخیره ادامه می‌یابد.",
    "sr": "Напредак не може да се сачува у овом прегледачу. Прича се наставља без чувања.",
    "ru": "В этом браузере прогресс не сохраняется. История продолжится без сохранения.",
    "fr": "La progression ne peut pas être enregistrée dans ce navigateur. L'histoire continue sans sauvegarde.",
    "de": "In diesem Browser kann der Fortschritt nicht gespeichert werden. Die Geschichte geht ohne Speichern weiter.",
    "es": "El progreso no se puede guardar en este navegador. La historia sigue sin guardar.",
    "pt": "O progresso não pode ser guardado neste navegador. A história continua sem guardar.",
    "pt-br": "O progresso não pode ser salvo neste navegador. A história continua sem salvar.",
    "it": "In questo browser i progressi non possono essere salvati. La storia continua senza salvare.",
    "tr": "Bu tarayıcıda ilerleme kaydedilemiyor. Hikâye kaydedilmeden devam ediyor.",
    "pl": "W tej przeglądarce nie można zapisać postępu. Historia toczy się dalej bez zapisu.",
    "el": "Η πρόοδος δεν μπορεί να αποθηκευτεί σε αυτό το πρόγραμμα περιήγησης. Η ιστορία συνεχίζεται χωρίς αποθήκευση.",
    "nl": "De voortgang kan in deze browser niet worden bewaard. Het verhaal gaat verder zonder op te slaan.",
    "ja": "このブラウザーでは進み具合を保存できません。保存せずに物語を続けます。",
    "id": "Kemajuan tidak dapat disimpan di peramban ini. Cerita berlanjut tanpa menyimpan.",
    "ko": "이 브라우저에서는 진행 상황을 저장할 수 없습니다. 저장하지 않고 이야기가 계속됩니다.",
    "zh": "此浏览器无法保存进度。故事将继续，但不会保存。",
  };
  // The story open in two tabs, in the browser's language: [open elsewhere, went on
  // elsewhere, play here, play here again].
  const ELSEWHERE = {
    "en": ["The story is open in another tab. Play it here instead? That tab saves its place and stops.",
           "The story went on in another tab. This tab stopped so that nothing is lost.", "Play here", "Play here again"],
    "ar": ["القصة مفتوحة في علامة تبويب أخرى. هل تلعب هنا بدلاً منها؟ تحفظ تلك العلامة مكانها وتتوقف.",
           "تابعت القصة في علامة تبويب أخرى. توقفت هذه العلامة حتى لا يضيع شيء.", "العب هنا", "العب هنا مجدداً"],
    "fa": ["داستان در زبانه‌ای دیگر باز است. به جای آن اینجا بازی می‌کنید؟ آن زبانه جایش را ذخیره می‌کند و می‌ایستد.",
           "داستان در زبانه‌ای دیگر ادامه یافت. این زبانه ایستاد تا چیزی از دست نرود.", "اینجا بازی کن", "دوباره اینجا بازی کن"],
    "sr": ["Прича је отворена у другој картици. Да играте овде уместо тога? Та картица чува своје место и зауставља се.",
           "Прича се наставила у другој картици. Ова картица се зауставила да се ништа не изгуби.", "Играј овде", "Играј опет овде"],
    "ru": ["История открыта в другой вкладке. Играть здесь? Та вкладка сохранит место и остановится.",
           "История продолжилась в другой вкладке. Эта вкладка остановилась, чтобы ничего не потерять.", "Играть здесь",
           "Снова играть здесь"],
    "fr": ["L'histoire est ouverte dans un autre onglet. Jouer ici à la place ? Cet onglet enregistre sa place et s'arrête.",
           "L'histoire a continué dans un autre onglet. Cet onglet s'est arrêté pour que rien ne soit perdu.", "Jouer ici",
           "Rejouer ici"],
    "de": ["Die Geschichte ist in einem anderen Tab offen. Stattdessen hier spielen? Jener Tab speichert seine Stelle und hält an.",
           "Die Geschichte ging in einem anderen Tab weiter. Dieser Tab hat angehalten, damit nichts verloren geht.",
           "Hier spielen", "Wieder hier spielen"],
    "es": ["La historia está abierta en otra pestaña. ¿Jugar aquí en su lugar? Esa pestaña guarda su sitio y se detiene.",
           "La historia siguió en otra pestaña. Esta pestaña se detuvo para que no se pierda nada.", "Jugar aquí",
           "Volver a jugar aquí"],
    "pt": ["A história está aberta noutro separador. Jogar aqui em vez disso? Esse separador guarda o seu lugar e para.",
           "A história continuou noutro separador. Este separador parou para que nada se perca.", "Jogar aqui",
           "Jogar aqui de novo"],
    "pt-br": ["A história está aberta em outra aba. Jogar aqui em vez disso? Essa aba salva o seu lugar e para.",
              "A história continuou em outra aba. Esta aba parou para que nada se perca.", "Jogar aqui", "Jogar aqui de novo"],
    "it": ["La storia è aperta in un'altra scheda. Giocare qui invece? Quella scheda salva il punto e si ferma.",
           "La storia è proseguita in un'altra scheda. Questa scheda si è fermata perché nulla vada perso.", "Gioca qui",
           "Gioca di nuovo qui"],
    "tr": ["Hikâye başka bir sekmede açık. Onun yerine burada oynansın mı? O sekme yerini kaydedip durur.",
           "Hikâye başka bir sekmede devam etti. Hiçbir şey kaybolmasın diye bu sekme durdu.", "Burada oyna",
           "Yine burada oyna"],
    "pl": ["Historia jest otwarta w innej karcie. Grać tutaj? Tamta karta zapisze swoje miejsce i się zatrzyma.",
           "Historia toczy się w innej karcie. Ta karta się zatrzymała, żeby nic nie przepadło.", "Graj tutaj",
           "Graj tu ponownie"],
    "el": ["Η ιστορία είναι ανοιχτή σε άλλη καρτέλα. Να παίξετε εδώ; Εκείνη η καρτέλα αποθηκεύει τη θέση της και σταματά.",
           "Η ιστορία συνεχίστηκε σε άλλη καρτέλα. Αυτή η καρτέλα σταμάτησε για να μη χαθεί τίποτα.", "Παίξτε εδώ",
           "Παίξτε ξανά εδώ"],
    "nl": ["Het verhaal is open in een ander tabblad. Hier verder spelen? Dat tabblad bewaart zijn plek en stopt.",
           "Het verhaal ging verder in een ander tabblad. Dit tabblad is gestopt zodat er niets verloren gaat.",
           "Hier spelen", "Weer hier spelen"],
    "ja": ["物語は別のタブで開いています。こちらで遊びますか？ そのタブは今の場所を保存して止まります。",
           "物語は別のタブで続いています。何も失われないように、このタブは止まりました。", "ここで遊ぶ", "もう一度ここで遊ぶ"],
    "id": ["Cerita terbuka di tab lain. Main di sini saja? Tab itu menyimpan tempatnya lalu berhenti.",
           "Cerita berlanjut di tab lain. Tab ini berhenti agar tidak ada yang hilang.", "Main di sini", "Main di sini lagi"],
    "ko": ["이야기가 다른 탭에서 열려 있습니다. 대신 여기에서 할까요? 그 탭은 위치를 저장하고 멈춥니다.",
           "이야기가 다른 탭에서 계속되었습니다. 아무것도 잃지 않도록 이 탭은 멈췄습니다.", "여기에서 하기", "다시 여기에서 하기"],
    "zh": ["故事已在另一个标签页中打开。改在这里玩吗？那个标签页会保存位置并停止。",
           "故事在另一个标签页中继续了。为避免丢失，此标签页已停止。", "在这里玩", "再次在这里玩"],
  };
  function browserLanguage() {
    for (const l of navigator.languages || [navigator.language || "en"]) {
      const tag = String(l).toLowerCase();
      if (NO_STORAGE[tag]) return tag;
      if (NO_STORAGE[tag.split("-")[0]]) return tag.split("-")[0];
    }
    return "en";
  }
  page.storageRefused = function (err) {
    page.storageError = String(err && err.message || err);
    const lang = browserLanguage();
    page.notice(NO_STORAGE[lang], lang, page.storageError);
  };
  page.stopped = function (title, reason) {
    stoppedBox.querySelector("h1").textContent = title;
    stoppedBox.querySelector("p").textContent = reason;
    stoppedBox.hidden = false;
    page.stopReason = reason;
  };

  // ---- drawing ----
  const pictures = new Map();  // file -> {bitmap, failed}
  const reported = new Set();
  const tinted = new Map();
  const layouts = new Map();

  function picture(file) {
    let p = pictures.get(file);
    if (p) return p;
    p = {bitmap: null, failed: false};
    pictures.set(file, p);
    let bytes = null;
    try {
      bytes = file ? FS.readFile(file) : null;
    } catch (e) {
      bytes = null;
    }
    if (!bytes) {
      p.failed = true;
      return p;
    }
    page.loadingPictures++;
    createImageBitmap(new Blob([bytes], {type: "image/png"}))
      .then((b) => { p.bitmap = b; }, () => { p.failed = true; })
      .finally(() => { page.loadingPictures--; });
    return p;
  }

  function css(r, g, b, a) {
    const c = (v) => Math.round(Math.min(Math.max(v, 0), 1) * 255);
    return "rgba(" + c(r) + "," + c(g) + "," + c(b) + "," + Math.min(Math.max(a, 0), 1) + ")";
  }

  // Runs `draw` in a frame centred on the box, turned clockwise by `rotation` degrees.
  function placed(x, y, w, h, rotation, flipX, flipY, draw) {
    if (!rotation && !flipX && !flipY) return draw(x, y);
    ctx.save();
    ctx.translate(x + w / 2, y + h / 2);
    if (rotation) ctx.rotate(rotation * Math.PI / 180);
    if (flipX || flipY) ctx.scale(flipX ? -1 : 1, flipY ? -1 : 1);
    draw(-w / 2, -h / 2);
    ctx.restore();
  }

  page.begin = function (width, height, r, g, b) {
    if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = "source-over";
    ctx.fillStyle = css(r, g, b, 1);
    ctx.fillRect(0, 0, width, height);
    page.frames++;
    if (!page.firstPaint) page.firstPaint = performance.now();
    if (tinted.size > 400) tinted.clear();
    if (layouts.size > 400) layouts.clear();
  };

  // What is drawn until `unclip` shows only inside the box (a scrolled list's view).
  page.clip = function (x, y, w, h) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  };
  page.unclip = function () { ctx.restore(); };

  page.fill = function (x, y, w, h, rotation, r, g, b, a) {
    ctx.fillStyle = css(r, g, b, a);
    placed(x, y, w, h, rotation, false, false, (px, py) => ctx.fillRect(px, py, w, h));
  };

  function placeholder(name, x, y, w, h, rotation) {
    if (!reported.has(name)) {
      reported.add(name);
      console.error("missing picture: " + name + " (drawn as a magenta box)");
    }
    page.fill(x, y, w, h, rotation, 1, 0, 1, 1);
  }

  // The sprite's pixels multiplied by the tint, kept while the tint stays.
  function tint(file, bitmap, sx, sy, sw, sh, r, g, b) {
    const key = file + "|" + sx + "," + sy + "," + sw + "," + sh + "|" + css(r, g, b, 1);
    let t = tinted.get(key);
    if (t) return t;
    t = document.createElement("canvas");
    t.width = Math.max(1, Math.round(sw));
    t.height = Math.max(1, Math.round(sh));
    const c = t.getContext("2d");
    c.drawImage(bitmap, sx, sy, sw, sh, 0, 0, t.width, t.height);
    c.globalCompositeOperation = "multiply";
    c.fillStyle = css(r, g, b, 1);
    c.fillRect(0, 0, t.width, t.height);
    c.globalCompositeOperation = "destination-in";
    c.drawImage(bitmap, sx, sy, sw, sh, 0, 0, t.width, t.height);
    tinted.set(key, t);
    return t;
  }

  page.sprite = function (file, sx, sy, sw, sh, whole, x, y, w, h, rotation, flipX, flipY, r, g, b, a) {
    const p = picture(file);
    if (p.failed) return placeholder(file || "(no picture)", x, y, w, h, rotation);
    if (!p.bitmap) return;  // still decoding: drawn from the next frame on
    const bm = p.bitmap;
    if (whole) { sx = 0; sy = 0; sw = bm.width; sh = bm.height; }
    sx = Math.trunc(sx); sy = Math.trunc(sy); sw = Math.trunc(sw); sh = Math.trunc(sh);
    if (sw <= 0 || sh <= 0) return;
    if (sx < 0 || sy < 0 || sx + sw > bm.width || sy + sh > bm.height)
      return placeholder(file + " (outside its picture)", x, y, w, h, rotation);
    let source = bm, ox = sx, oy = sy;
    if (r < 0.999 || g < 0.999 || b < 0.999) {
      source = tint(file, bm, sx, sy, sw, sh, r, g, b);
      ox = 0; oy = 0; sw = source.width; sh = source.height;
    }
    ctx.globalAlpha = Math.min(Math.max(a, 0), 1);
    placed(x, y, w, h, rotation, flipX, flipY, (px, py) => ctx.drawImage(source, ox, oy, sw, sh, px, py, w, h));
    ctx.globalAlpha = 1;
  };

  // Text: the offscreen painter's rules. The text's own line breaks are kept (the font
  // shrinks, to half at most, when one of them is too wide), then words wrap to the box in
  // reading order. The text comes as written: the canvas shapes it (joining, ligatures,
  // marks) and orders it, right to left from the line's right end when `rtl` is set.
  // One family per script whatever the label names, as the native painter draws; the
  // label's list only picks the CJK family's regional variant.
  function fontFor(family, style, px) {
    const cjk = (family || "").split(",").map((f) => f.trim()).find((f) => f.startsWith("Noto Sans CJK ")) ||
                "Noto Sans CJK SC";
    const families = '"Noto Sans", "Noto Naskh Arabic", "' + cjk.replace(/"/g, "") + '", sans-serif';
    const bold = style === 1 || style === 3, italic = style === 2 || style === 3;
    return (italic ? "italic " : "") + (bold ? "bold " : "") + px + "px " + families;
  }

  function textLayout(text, family, style, size, rtl, width) {
    const key = text + "\x1f" + family + "\x1f" + style + "|" + size + "|" + width + (rtl ? "r" : "l");
    let l = layouts.get(key);
    if (l) return l;
    let px = Math.max(1, Math.round(size));
    ctx.direction = rtl ? "rtl" : "ltr";
    const measure = (s) => ctx.measureText(s).width;
    const trimmed = (s) => s.replace(/^ +| +$/g, "");
    const paragraphs = text.split("\n");
    ctx.font = fontFor(family, style, px);
    if (paragraphs.length > 1) {
      let widest = 0;
      for (const p of paragraphs) widest = Math.max(widest, measure(trimmed(p)));
      if (widest > width) px = Math.max(Math.max(1, Math.trunc(px / 2)), Math.trunc(px * width / widest));
      ctx.font = fontFor(family, style, px);
    }
    const lines = [];
    for (const para of paragraphs) {
      const words = para.match(/[^ ]*( |$)/g).filter((w, i, all) => w.length > 0 || (i === 0 && all.length === 1));
      let line = "";
      const paraLines = [];
      for (const word of words) {
        const candidate = line + word;
        if (line && measure(trimmed(candidate)) > width) {
          paraLines.push(trimmed(line));
          line = word;
        } else {
          line = candidate;
        }
      }
      paraLines.push(trimmed(line));
      lines.push(...paraLines);
    }
    const m = ctx.measureText("A");
    const ascent = m.fontBoundingBoxAscent || px * 0.93;
    const lineSkip = Math.ceil(ascent + (m.fontBoundingBoxDescent || px * 0.24));
    l = {font: ctx.font, rtl, lines: lines.map((s) => ({text: s, width: measure(s)})), ascent, lineSkip};
    ctx.direction = "ltr";
    layouts.set(key, l);
    return l;
  }

  page.text = function (text, family, style, alignment, size, rtl, x, y, w, h, rotation, r, g, b, a) {
    const width = Math.ceil(w), height = Math.ceil(h);
    if (width <= 0 || height <= 0) return;
    const l = textLayout(text, family, style, size, rtl, width);
    const col = alignment % 3, row = Math.trunc(alignment / 3);  // left/centre/right, upper/middle/lower
    const total = l.lines.length * l.lineSkip;
    placed(x, y, width, height, rotation, false, false, (px, py) => {
      ctx.save();
      ctx.beginPath();
      ctx.rect(px, py, width, height);
      ctx.clip();
      ctx.font = l.font;
      ctx.direction = l.rtl ? "rtl" : "ltr";
      ctx.textAlign = "left";  // x is the line's left end, whichever way it reads
      ctx.textBaseline = "alphabetic";
      ctx.fillStyle = css(r, g, b, a);
      let ly = py + (row === 1 ? Math.trunc((height - total) / 2) : row === 2 ? height - total : 0);
      for (const line of l.lines) {
        const lx = px + (col === 2 ? width - line.width : col === 1 ? Math.trunc((width - line.width) / 2) : 0);
        ctx.fillText(line.text, lx, ly + l.ascent);
        ly += l.lineSkip;
      }
      ctx.restore();
    });
  };

  // ---- input ----
  // One finger (the first) is the player's: put down, moved and lifted it is the engine's
  // gesture (a tap, a slider following it, a list scrolled by a swipe), as in the window.
  let finger = null;  // the pointer id of the finger down
  function canvasPoint(e) {
    const box = canvas.getBoundingClientRect();
    return [(e.clientX - box.left) * canvas.width / box.width, (e.clientY - box.top) * canvas.height / box.height];
  }
  canvas.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    startAudio();
    if (!page.started || !e.isPrimary || finger !== null) return;
    closeField();  // a tap elsewhere confirms what was typed
    finger = e.pointerId;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a synthetic event has no capture */ }
    Module._dovra_pointer(0, ...canvasPoint(e));
  });
  canvas.addEventListener("pointermove", (e) => {
    if (e.pointerId !== finger) return;
    e.preventDefault();
    Module._dovra_pointer(1, ...canvasPoint(e));
  });
  canvas.addEventListener("pointerup", (e) => {
    if (e.pointerId !== finger) return;
    e.preventDefault();
    finger = null;
    if (Module._dovra_pointer(2, ...canvasPoint(e)) === 2) openField(canvas.getBoundingClientRect());
  });
  canvas.addEventListener("pointercancel", (e) => {
    if (e.pointerId !== finger) return;
    finger = null;
    Module._dovra_pointer(3, 0, 0);
  });
  // Typing: the page's own input over the tapped field brings up the phone's keyboard;
  // Enter (or leaving it) gives the text to the field as the player's typing.
  const fieldInput = document.getElementById("field");
  function openField(box) {
    const f = JSON.parse(UTF8ToString(Module._dovra_field()));
    if (!f.path) return;
    const sx = box.width / canvas.width, sy = box.height / canvas.height;
    Object.assign(fieldInput.style, {
      left: box.left + f.box[0] * sx + "px", top: box.top + f.box[1] * sy + "px",
      width: f.box[2] * sx + "px", height: Math.max(f.box[3] * sy, 32) + "px",
    });
    fieldInput.value = f.text;
    if (f.limit > 0) fieldInput.maxLength = f.limit; else fieldInput.removeAttribute("maxlength");
    fieldInput.hidden = false;
    fieldInput.focus();
  }
  function closeField() {
    if (fieldInput.hidden) return;
    fieldInput.hidden = true;
    Module.ccall("dovra_type", "number", ["string"], [fieldInput.value]);
  }
  fieldInput.addEventListener("keydown", (e) => {
    e.stopPropagation();
    if (e.key === "Enter") closeField();
    else if (e.key === "Escape") { fieldInput.hidden = true; }
  });
  fieldInput.addEventListener("blur", closeField);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  window.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && page.started) { e.preventDefault(); Module._dovra_back(); }
  });
  // The browser's back gesture: one history entry of our own catches it, and is put back.
  history.pushState({dovra: true}, "");
  window.addEventListener("popstate", () => {
    if (page.started) Module._dovra_back();
    history.pushState({dovra: true}, "");
  });
  // A hidden page is the app in the background: the story saves its place.
  document.addEventListener("visibilitychange", () => {
    if (page.started) Module._dovra_pause(document.visibilityState === "hidden" ? 1 : 0);
  });
  window.addEventListener("pagehide", () => { if (page.started) Module._dovra_pause(1); });

  // ---- sound ----
  let audio = null;
  const sounds = new Map();   // file -> Promise<AudioBuffer|null>
  const voices = new Map();   // player id -> {source, gain}
  function startAudio() {
    if (!audio && (window.AudioContext || window.webkitAudioContext))
      audio = new (window.AudioContext || window.webkitAudioContext)();
    if (audio && audio.state === "suspended") audio.resume();
  }
  function sound(file) {
    let s = sounds.get(file);
    if (s) return s;
    let bytes = null;
    try { bytes = FS.readFile(file); } catch (e) { bytes = null; }
    s = !bytes ? Promise.resolve(null)
      : audio.decodeAudioData(bytes.slice().buffer).catch(() => {
          console.error('Sound file "' + file + '" can\'t be played');
          return null;
        });
    sounds.set(file, s);
    return s;
  }
  page.audioPlay = function (id, file, loop, volume) {
    page.audioStop(id);
    if (!audio) return;  // no tap yet: the browser keeps the page silent
    const voice = {source: null, gain: audio.createGain(), stopped: false};
    voice.gain.gain.value = volume;
    voice.gain.connect(audio.destination);
    voices.set(id, voice);
    sound(file).then((buffer) => {
      if (!buffer || voice.stopped) return;
      voice.source = audio.createBufferSource();
      voice.source.buffer = buffer;
      voice.source.loop = loop;
      voice.source.connect(voice.gain);
      voice.source.start();
    });
  };
  page.audioStop = function (id) {
    const voice = voices.get(id);
    if (!voice) return;
    voice.stopped = true;
    if (voice.source) voice.source.stop();
    voice.gain.disconnect();
    voices.delete(id);
  };
  page.audioVolume = function (id, volume) {
    const voice = voices.get(id);
    if (voice) voice.gain.gain.value = volume;
  };
  page.audioStopAll = () => { for (const id of [...voices.keys()]) page.audioStop(id); };

  // ---- storage: the data folder lives in IndexedDB ----
  // A flush writes every changed file of the data folder in one IndexedDB transaction: the
  // storage holds the folder as it was before the flush or after it, never half of it.
  let again = false;
  const flushWaiters = [];
  page.persist = function () {
    if (page.storageError || page.handedOver) return;
    if (page.persisting) { again = true; return; }
    page.persisting = true;
    FS.syncfs(false, (err) => {
      page.persisting = false;
      if (err) page.storageRefused(err);
      else page.persisted++;
      if (again && !err) { again = false; page.persist(); return; }
      again = false;
      flushWaiters.splice(0).forEach((resolve) => resolve());
    });
  };
  // Resolves once no flush is running or asked for.
  page.flushed = () => (page.persisting ? new Promise((resolve) => flushWaiters.push(resolve)) : Promise.resolve());

  // ---- one tab plays: the others are told the story is open elsewhere ----
  // The tab that plays holds a Web Lock named for the storage. Another tab waits and offers
  // to take over; taking over asks the playing tab (a BroadcastChannel) to save, flush and
  // stop, and only then does the lock pass on. A tab that closed or crashed holds nothing:
  // the next one plays at once.
  const LOCK = "dovra-story";
  const channel = window.BroadcastChannel ? new BroadcastChannel(LOCK) : null;
  const elsewhereBox = document.getElementById("elsewhere");
  let releaseLock = null;
  page.holdStory = function (start) {
    if (!navigator.locks || !channel) return start();  // an older browser: no guard
    navigator.locks.request(LOCK, {ifAvailable: true}, (lock) => {
      if (!lock) return showElsewhere("open");
      return new Promise((resolve) => { releaseLock = resolve; start(); });
    });
  };
  function showElsewhere(kind) {
    elsewhereBox.dataset.kind = kind;
    const lang = browserLanguage();
    const words = ELSEWHERE[lang] || ELSEWHERE.en;
    elsewhereBox.lang = lang;
    elsewhereBox.dir = /^(ar|fa)/.test(lang) ? "rtl" : "ltr";
    elsewhereBox.querySelector("p").textContent = kind === "open" ? words[0] : words[1];
    elsewhereBox.querySelector("button").textContent = kind === "open" ? words[2] : words[3];
    elsewhereBox.querySelector("button").disabled = false;
    elsewhereBox.hidden = false;
  }
  elsewhereBox.querySelector("button").addEventListener("click", () => {
    // A tab that handed over holds a stale story in memory: it starts afresh.
    if (elsewhereBox.dataset.kind === "left") return location.reload();
    elsewhereBox.querySelector("button").disabled = true;
    navigator.locks.request(LOCK, () => new Promise((resolve) => {
      releaseLock = resolve;
      elsewhereBox.hidden = true;
      page.startWaiting();
    }));
    channel.postMessage("take over");
  });
  if (channel) channel.onmessage = async (e) => {
    if (e.data !== "take over" || !releaseLock || page.handedOver) return;
    if (page.started) Module._dovra_hand_over();
    await page.flushed();
    page.handedOver = true;  // nothing of this tab reaches the storage any more
    page.audioStopAll();
    showElsewhere("left");
    releaseLock();
  };

  // ---- pictures the story saves to the gallery or shares ----
  // Saved: offered as a download. Shared: the browser's share sheet where it has one for
  // files, else a download. A picture that can't be read is an error line, never a stop.
  page.downloads = [];  // their file names, for tests
  page.shares = [];
  function pictureFile(file) {
    try {
      return new File([FS.readFile(file)], file.split("/").pop(), {type: "image/png"});
    } catch (e) {
      console.error("The picture " + file + " can't be read: " + (e && (e.message || e.code) || e));
      return null;
    }
  }
  function offer(picture) {
    const url = URL.createObjectURL(picture);
    const link = document.createElement("a");
    link.href = url;
    link.download = picture.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    page.downloads.push(picture.name);
  }
  page.download = function (file) {
    const picture = pictureFile(file);
    if (picture) offer(picture);
    return !!picture;
  };
  page.share = function (file, link) {
    const picture = pictureFile(file);
    if (!picture) return false;
    const data = {files: [picture], title: document.title, text: link || undefined};
    if (!navigator.share || !navigator.canShare || !navigator.canShare({files: [picture]})) {
      offer(picture);
      return true;
    }
    page.shares.push(picture.name);
    navigator.share(data).catch((e) => {
      if (e && e.name === "AbortError") return;  // the player closed the sheet
      offer(picture);
    });
    return true;
  };

  // For tests and tools: what is on screen now.
  page.state = () => JSON.parse(UTF8ToString(Module._dovra_state()));
  return page;
})();

// The content pack: content.json lists each file's place in content.data.
async function unpackContent() {
  const [index, data] = await Promise.all([
    fetch("content.json").then((r) => { if (!r.ok) throw new Error("content.json: " + r.status); return r.json(); }),
    fetch("content.data").then((r) => { if (!r.ok) throw new Error("content.data: " + r.status); return r.arrayBuffer(); }),
  ]);
  if (data.byteLength !== index.size) throw new Error("content.data is " + data.byteLength + " bytes, content.json says " + index.size);
  const bytes = new Uint8Array(data);
  for (const [file, start, end] of index.files) {
    FS.mkdirTree(file.slice(0, file.lastIndexOf("/")));
    FS.writeFile(file, bytes.subarray(start, end));
  }
}

// Files and folders an earlier version stored without permissions (the C library's umask was 0777)
// are made readable and writable by their owner again.
function readableAgain(dir) {
  for (const name of FS.readdir(dir)) {
    if (name === "." || name === "..") continue;
    const file = dir + "/" + name, mode = FS.stat(file).mode;
    if (FS.isDir(mode)) {
      if ((mode & 0o700) !== 0o700) FS.chmod(file, (mode & 0o7777) | 0o755);
      readableAgain(file);
    } else if (FS.isFile(mode) && (mode & 0o600) !== 0o600) FS.chmod(file, (mode & 0o7777) | 0o644);
  }
}

// The data folder from the browser's storage, once this tab may play on it.
function startWithStorage() {
  let mounted = true;
  try {
    if (!window.indexedDB) throw new Error("the browser gives this page no storage");
    FS.mount(IDBFS, {}, "/data");
  } catch (e) {
    mounted = false;
    dovraPage.storageRefused(e);
  }
  if (!mounted) return removeRunDependency("storage");
  FS.syncfs(true, (err) => {
    if (err) dovraPage.storageRefused(err);
    else readableAgain("/data");
    removeRunDependency("storage");
  });
}
dovraPage.startWaiting = startWithStorage;

var Module = {
  canvas: document.getElementById("screen"),
  preRun: [function () {
    FS.mkdir("/data");
    addRunDependency("content");
    unpackContent().then(() => removeRunDependency("content"),
                         (e) => dovraPage.stopped("The story can't start", "The content can't be loaded: " + (e.message || e)));
    addRunDependency("storage");
    dovraPage.holdStory(startWithStorage);
  }],
  onRuntimeInitialized: function () {
    dovraPage.started = true;
    // Cached for the next start without a network; a changed page or pack is taken then.
    if ("serviceWorker" in navigator) navigator.serviceWorker.register("sw.js").catch((e) => console.error("offline copy: " + e));
  },
  onAbort: function (what) { dovraPage.stopped("The story can't start", String(what)); },
  printErr: function (text) { console.error(text); },
};
// A content pack that can't be fetched, or a module that can't start, is a page that says why.
window.addEventListener("error", (e) => {
  if (!dovraPage.started) dovraPage.stopped("The story can't start", String(e.message || e.error || e));
});
window.addEventListener("unhandledrejection", (e) => {
  if (!dovraPage.started) dovraPage.stopped("The story can't start", String(e.reason && e.reason.message || e.reason));
});
