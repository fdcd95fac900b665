#!/usr/bin/env node
// Finishes the web player's folder after the engine is linked (the web build runs it):
//   node web/pack.js --content content/Dovra --out build-web
// - content.data and content.json: the story's files, packed, and where each one lies
//   (page.js unpacks them under /content/Dovra);
// - the page's own files: index.html, page.js, manifest.json, the icons, and sw.js stamped
//   with the version of everything it caches;
// - next to each file a server may send compressed, its .gz and .br (web/serve.js sends them).
// `dovra export-web` writes the same folder for an author's story.
"use strict";
const crypto = require("crypto");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

const args = process.argv.slice(2);
const opt = (name) => {
  const i = args.indexOf(name);
  if (i < 0 || !args[i + 1]) {
    console.error("pack.js: --content DIR --out SITE");
    process.exit(2);
  }
  return path.resolve(args[i + 1]);
};
const content = opt("--content"), out = opt("--out");
const web = __dirname;

function filesBelow(dir) {
  const found = [];
  for (const e of fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) found.push(...filesBelow(p));
    else if (e.isFile()) found.push(p);
  }
  return found;
}

// The pack: the files one after another, and the index of their places.
const index = {files: [], size: 0};
const parts = [];
for (const file of filesBelow(content)) {
  const bytes = fs.readFileSync(file);
  index.files.push(["/content/Dovra/" + path.relative(content, file).split(path.sep).join("/"), index.size, index.size + bytes.length]);
  index.size += bytes.length;
  parts.push(bytes);
}
const writeIfChanged = (name, bytes) => {
  const target = path.join(out, name);
  if (fs.existsSync(target) && fs.readFileSync(target).equals(bytes)) return;
  fs.writeFileSync(target + ".part", bytes);
  fs.renameSync(target + ".part", target);
};
writeIfChanged("content.data", Buffer.concat(parts));
writeIfChanged("content.json", Buffer.from(JSON.stringify(index)));
for (const file of ["index.html", "page.js", "voice.js", "icon-192.png", "icon-512.png"])
  writeIfChanged(file, fs.readFileSync(path.join(web, file)));
writeIfChanged("manifest.json", Buffer.from(fs.readFileSync(path.join(web, "manifest.json"), "utf8").replace(/@TITLE@/g, "Dovra")));

// The version: every cached file's bytes.
const hash = crypto.createHash("sha256");
for (const file of ["index.html", "page.js", "voice.js", "dovra.js", "dovra.wasm", "content.json", "content.data", "manifest.json",
                    "icon-192.png", "icon-512.png"])
  hash.update(fs.readFileSync(path.join(out, file)));
const version = hash.digest("hex").slice(0, 16);
writeIfChanged("sw.js", Buffer.from(fs.readFileSync(path.join(web, "sw.js"), "utf8").replace("@VERSION@", version)));

for (const file of ["index.html", "page.js", "voice.js", "dovra.js", "dovra.wasm", "content.json", "content.data", "manifest.json", "sw.js"]) {
  const bytes = fs.readFileSync(path.join(out, file));
  writeIfChanged(file + ".gz", zlib.gzipSync(bytes, {level: 9}));
  writeIfChanged(file + ".br", zlib.brotliCompressSync(bytes, {
    params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}}));
}
console.log("web page: " + index.files.length + " content files, version " + version);
