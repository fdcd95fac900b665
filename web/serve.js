#!/usr/bin/env node
// Serves the built web player on 127.0.0.1 for a local try (and for the browser test):
//   node web/serve.js [--dir build-web] [--port 8080]
// Only regular files beneath the folder are served, found through no link that leads out of
// it; nothing else on the machine is reachable. Files are streamed, never read whole, and a
// request that can't be understood is answered 400 without stopping the server. A file with
// a precompressed copy beside it (FILE.br, FILE.gz, made by web/pack.js) is sent as that
// copy to a browser that takes its encoding; every answer carries an ETag, and a request
// that names it is answered 304.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const {pipeline} = require("stream");

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".json": "application/json",
  ".svg": "image/svg+xml",
};
// Preferred first.
const ENCODINGS = [["br", ".br"], ["gzip", ".gz"]];

// The encodings an Accept-Encoding header takes (q=0 refuses one).
function accepted(header) {
  const taken = new Set();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

function answer(res, status, text) {
  if (res.headersSent) return res.destroy();
  res.writeHead(status, {"Content-Type": "text/plain; charset=utf-8"}).end(text + "\n");
}

// The file a request names, beneath root, or a status to answer instead.
async function find(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, "http://localhost").pathname);
  } catch (e) {
    return {status: 400};
  }
  if (name.includes("\0") || !name.startsWith("/")) return {status: 400};
  if (name.endsWith("/")) name += "index.html";
  const inside = (p) => p === root || p.startsWith(root + path.sep);
  const named = path.resolve(root, "." + name);
  if (!inside(named)) return {status: 403};
  let real;
  try {
    real = await fs.promises.realpath(named);
  } catch (e) {
    return {status: 404};
  }
  if (!inside(real)) return {status: 403};  // a link that leads out of the folder
  return {file: real};
}

// Opens a regular file found beneath root without following a last link (one swapped in
// since the lookup) and without waiting on a pipe: {file, stat}, or null.
async function openRegular(real) {
  let file;
  try {
    file = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW | fs.constants.O_NONBLOCK);
  } catch (e) {
    return null;
  }
  let stat;
  try {
    stat = await file.stat();
  } catch (e) {
    stat = null;
  }
  if (!stat || !stat.isFile()) {
    await file.close();
    return null;
  }
  return {file, stat};
}

async function handle(root, req, res) {
  if (req.method !== "GET" && req.method !== "HEAD") return answer(res, 405, "only GET and HEAD");
  const found = await find(root, req.url);
  if (found.status) return answer(res, found.status, http.STATUS_CODES[found.status].toLowerCase());
  const plain = await openRegular(found.file);
  if (!plain) return answer(res, 404, "not found");
  // The precompressed copy, found by the same rules as the file itself.
  let sent = plain, encoding = null;
  const taken = accepted(req.headers["accept-encoding"]);
  for (const [name, ext] of ENCODINGS) {
    if (!taken.has(name)) continue;
    const copy = await find(root, new URL(req.url, "http://localhost").pathname.replace(/\/$/, "/index.html") + ext);
    const opened = copy.file ? await openRegular(copy.file) : null;
    if (!opened) continue;
    await plain.file.close();
    sent = opened;
    encoding = name;
    break;
  }
  const etag = '"' + sent.stat.size.toString(36) + "-" + Math.trunc(sent.stat.mtimeMs).toString(36) + (encoding ? "-" + encoding : "") + '"';
  const headers = {"Content-Type": TYPES[path.extname(found.file)] || "application/octet-stream",
                   "Cache-Control": "no-cache", "ETag": etag, "Vary": "Accept-Encoding"};
  if (encoding) headers["Content-Encoding"] = encoding;
  if (req.headers["if-none-match"] === etag) {
    await sent.file.close();
    return res.writeHead(304, headers).end();
  }
  headers["Content-Length"] = sent.stat.size;
  res.writeHead(200, headers);
  if (req.method === "HEAD") {
    await sent.file.close();
    return res.end();
  }
  // The file is closed when the stream ends, fails or the client goes away.
  pipeline(sent.file.createReadStream(), res, () => {});
}

function serve(dir, port, onReady) {
  const root = fs.realpathSync(path.resolve(dir));
  const server = http.createServer((req, res) => {
    handle(root, req, res).catch(() => answer(res, 500, "server fault"));
  });
  // A request line or header node can't parse: 400, and the connection is closed.
  server.on("clientError", (err, socket) => {
    if (socket.writable && !socket.destroyed) socket.end("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
    else socket.destroy();
  });
  server.listen(port, "127.0.0.1", () => onReady && onReady(server.address().port));
  return server;
}

module.exports = {serve};

if (require.main === module) {
  const args = process.argv.slice(2);
  let dir = path.join(__dirname, "..", "build-web"), port = 8080;
  for (let i = 0; i < args.length; i++) {
    if (args[i] === "--dir") dir = args[++i];
    else if (args[i] === "--port") port = Number(args[++i]);
    else if (args[i] === "--help" || args[i] === "-h") {
      console.log("node web/serve.js [--dir build-web] [--port 8080]: serves the web player on 127.0.0.1");
      process.exit(0);
    } else {
      console.error("serve.js: unknown argument " + args[i] + " (see --help)");
      process.exit(2);
    }
  }
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error("serve.js: --port takes a number from 0 to 65535");
    process.exit(2);
  }
  if (!fs.existsSync(path.join(dir, "dovra.wasm"))) {
    console.error("serve.js: no web player in " + dir + " (build it with ./setup.sh --web)");
    process.exit(1);
  }
  serve(dir, port, (p) => console.log("Dovra's web player: http://127.0.0.1:" + p + "/ (Ctrl-C stops)"));
}
