#!/usr/bin/env node
// Serves the built web player on 127.0.0.1 for a local try (and for the browser test):
//   node web/serve.js [--dir build-web] [--port 8080]
// Only files under the folder are served; nothing else on the machine is reachable.
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".json": "application/json",
};

function serve(dir, port, onReady) {
  const root = path.resolve(dir);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    const file = path.resolve(root, "." + name);
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, bytes) => {
      if (err) {
        res.writeHead(404, {"Content-Type": "text/plain"}).end("not found\n");
        return;
      }
      res.writeHead(200, {"Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
                          "Cache-Control": "no-cache"});
      res.end(bytes);
    });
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
