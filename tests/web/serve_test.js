#!/usr/bin/env node
// The web player's server (web/serve.js) under hostile requests, on a scratch folder: every
// malformed request is answered 400 and the next request is still served; nothing outside
// the folder is reachable, through a link or a path; only regular files are served (a pipe
// neither hangs nor is served); parallel downloads of a large file are streamed, not held
// whole in memory; and a precompressed copy is sent only to a browser that takes its
// encoding, found by the same rules as any file.
//
//   node tests/web/serve_test.js        Exit 0 passed, 1 failed.
"use strict";
const fs = require("fs");
const http = require("http");
const net = require("net");
const os = require("os");
const path = require("path");
const {execFileSync} = require("child_process");
const {serve} = require(path.join(__dirname, "..", "..", "web", "serve.js"));

let failures = 0;
function check(ok, what, detail) {
  console.log((ok ? "ok   " : "FAIL ") + what + (detail !== undefined ? ": " + detail : ""));
  if (!ok) failures++;
}

// One request written as raw bytes (a client would have cleaned it up); the status line's code.
function raw(port, request) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    let reply = "";
    socket.setTimeout(5000, () => {
      socket.destroy();
      resolve("timeout");
    });
    socket.on("data", (d) => (reply += d.toString("latin1")));
    socket.on("error", () => resolve(reply.slice(9, 12) || "reset"));
    socket.on("close", () => resolve(reply.slice(9, 12) || "closed"));
    socket.write(request);  // not ended: the server closes when it has answered
  });
}
const get = (port, target) => raw(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "dovra-serve-"));
  const dir = path.join(scratch, "site");
  fs.mkdirSync(path.join(dir, "sub"), {recursive: true});
  fs.writeFileSync(path.join(dir, "index.html"), "<p>page</p>");
  fs.writeFileSync(path.join(dir, "sub", "a.js"), "1;");
  fs.writeFileSync(path.join(scratch, "secret.txt"), "secret");
  fs.symlinkSync(path.join(scratch, "secret.txt"), path.join(dir, "out.txt"));
  fs.symlinkSync(scratch, path.join(dir, "outdir"));
  fs.symlinkSync(path.join(dir, "sub", "a.js"), path.join(dir, "in.js"));  // a link that stays inside
  execFileSync("mkfifo", [path.join(dir, "pipe.data")]);
  // Precompressed copies: both for app.js, gzip alone for only-gz.js, and a brotli "copy"
  // of in.js that is a link out of the folder (never sent).
  const zlib = require("zlib");
  const appJs = "console.log('app');".repeat(50);
  fs.writeFileSync(path.join(dir, "app.js"), appJs);
  fs.writeFileSync(path.join(dir, "app.js.br"), zlib.brotliCompressSync(appJs));
  fs.writeFileSync(path.join(dir, "app.js.gz"), zlib.gzipSync(appJs));
  fs.writeFileSync(path.join(dir, "only-gz.js"), appJs);
  fs.writeFileSync(path.join(dir, "only-gz.js.gz"), zlib.gzipSync(appJs));
  fs.symlinkSync(path.join(scratch, "secret.txt"), path.join(dir, "in.js.br"));
  const big = path.join(dir, "big.data");
  fs.writeFileSync(big, "");
  fs.truncateSync(big, 64 << 20);  // 64 MiB, sparse

  const server = await new Promise((resolve) => {
    const s = serve(dir, 0, (port) => resolve({s, port}));
  });
  const port = server.port;
  try {
    const cases = [
      ["NUL in the path", get(port, "/a%00"), "400"],
      ["NUL before a real name", get(port, "/index.html%00.png"), "400"],
      ["a broken escape", get(port, "/%E0%A4%A"), "400"],
      ["a lone percent", get(port, "/%"), "400"],
      ["a request line of garbage", raw(port, "\x01\x02 \x03\r\n\r\n"), "400"],
      ["an unknown version", raw(port, "GET / HTTP/7.5\r\nHost: x\r\n\r\n"), "400"],
      ["a length that is not a number", raw(port, "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: x\r\n\r\n"), "400"],
      ["a header without a colon", raw(port, "GET / HTTP/1.1\r\nHost x\r\n\r\n"), "400"],
      ["a path up out of the folder (it stays at the top)", get(port, "/../secret.txt"), "404"],
      ["an escaped path up out of the folder", get(port, "/%2e%2e/secret.txt"), "404"],
      ["an escaped slash up out of the folder", get(port, "/..%2fsecret.txt"), "403"],
      ["a full URL with a path up", get(port, "http://x/../../secret.txt"), "404"],
      ["a link out of the folder", get(port, "/out.txt"), "403"],
      ["a file below a linked folder outside", get(port, "/outdir/secret.txt"), "403"],
      ["a pipe", get(port, "/pipe.data"), "404"],
      ["a folder without index.html", get(port, "/sub/"), "404"],
      ["a folder named as a file", get(port, "/sub"), "404"],
      ["a missing file", get(port, "/nothing.js"), "404"],
      ["another method", raw(port, "DELETE /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), "405"],
      ["a link that stays inside", get(port, "/in.js"), "200"],
    ];
    for (const [what, reply, want] of cases) {
      const got = await reply;
      check(got === want, what + " is answered " + want, got);
      check((await get(port, "/")) === "200", "the page is served after " + what);
    }
    const page = await new Promise((resolve) => {
      http.get({port, host: "127.0.0.1", path: "/"}, (res) => {
        let body = "";
        res.on("data", (d) => (body += d));
        res.on("end", () => resolve(body));
      });
    });
    check(page === "<p>page</p>", "the page's bytes", page);

    // What each Accept-Encoding is sent: the encoding, and the bytes decoded.
    const fetchWith = (file, acceptEncoding, etag) => new Promise((resolve) => {
      const headers = {"accept-encoding": acceptEncoding};
      if (etag) headers["if-none-match"] = etag;
      http.get({port, host: "127.0.0.1", path: file, headers}, (res) => {
        const chunks = [];
        res.on("data", (d) => chunks.push(d));
        res.on("end", () => resolve({res, body: Buffer.concat(chunks)}));
      });
    });
    const decode = {br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync};
    for (const [file, acceptEncoding, want, text] of [
      ["/app.js", "gzip, deflate, br", "br", appJs],
      ["/app.js", "gzip", "gzip", appJs],
      ["/app.js", "br;q=0, gzip", "gzip", appJs],
      ["/app.js", "", undefined, appJs],
      ["/only-gz.js", "br, gzip", "gzip", appJs],
      ["/in.js", "br", undefined, "1;"],  // its .br leads out of the folder
    ]) {
      const {res, body} = await fetchWith(file, acceptEncoding);
      const got = res.headers["content-encoding"];
      const bytes = got ? decode[got](body).toString() : body.toString();
      check(got === want && bytes === text && res.headers["content-type"] === "text/javascript; charset=utf-8" &&
            /accept-encoding/i.test(res.headers.vary || "") && Number(res.headers["content-length"]) === body.length,
            file + " asked with \"" + acceptEncoding + "\" is sent " + (want || "as it is"), got + ", " + body.length + " bytes");
    }
    const first = await fetchWith("/app.js", "br");
    const again = await fetchWith("/app.js", "br", first.res.headers.etag);
    const other = await fetchWith("/app.js", "gzip", first.res.headers.etag);
    check(again.res.statusCode === 304 && again.body.length === 0, "a request naming the copy it has is answered 304",
          again.res.statusCode);
    check(other.res.statusCode === 200, "the same tag with another encoding is sent whole", other.res.statusCode);

    // Eight downloads held open at once: read whole, each would keep 64 MiB.
    const before = process.memoryUsage().rss;
    const downloads = [];
    for (let i = 0; i < 8; i++)
      downloads.push(new Promise((resolve) => {
        http.get({port, host: "127.0.0.1", path: "/big.data"}, (res) => {
          res.pause();
          resolve(res);
        });
      }));
    const responses = await Promise.all(downloads);
    await new Promise((r) => setTimeout(r, 500));
    const grown = (process.memoryUsage().rss - before) / (1 << 20);
    check(grown < 128, "eight open downloads of a 64 MiB file grow the server by less than 128 MiB",
          grown.toFixed(0) + " MiB");
    check(responses.every((r) => r.headers["content-length"] === String(64 << 20)), "their length is said");
    let received = 0;
    await new Promise((resolve) => {
      const res = responses[0];
      res.on("data", (d) => (received += d.length));
      res.on("end", resolve);
      res.resume();
    });
    check(received === 64 << 20, "one download arrives whole", received);
    for (const r of responses.slice(1)) r.destroy();
    check((await get(port, "/")) === "200", "the page is served after downloads were cut off");
  } finally {
    server.s.close();
    fs.rmSync(scratch, {recursive: true, force: true});
  }
  console.log(failures ? failures + " failed" : "all passed");
  process.exit(failures ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
