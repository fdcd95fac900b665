#!/usr/bin/env node
// The core's test suites as the web build compiled them (em++, tests/node_tests.cmake), run
// under node: the same tests on a second platform. The cases that can't run there are left
// out by the filter the web build wrote beside the module.
//
//   node tests/web/node_tests.js --build-web DIR [gtest options...]
// Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"use strict";
const fs = require("fs");
const path = require("path");
const {spawnSync} = require("child_process");

const SKIP = 77;
const args = process.argv.slice(2);
const at = args.indexOf("--build-web");
const root = path.join(__dirname, "..", "..");
const buildWeb = path.resolve(at >= 0 ? args[at + 1] : path.join(root, "build-web"));
const rest = at >= 0 ? args.filter((_, i) => i !== at && i !== at + 1) : args;

const suite = path.join(buildWeb, "tests", "dovra_tests.js");
const filterFile = path.join(buildWeb, "tests", "dovra_tests.filter");
if (!fs.existsSync(suite) || !fs.existsSync(filterFile)) {
  console.log("SKIPPED: the core tests are not built for the web (" + suite + "): run ./setup.sh --web");
  process.exit(SKIP);
}
const filter = fs.readFileSync(filterFile, "utf8").trim();
const run = spawnSync(process.execPath, [suite, "--gtest_filter=" + filter, ...rest], {stdio: "inherit"});
if (run.error) {
  console.log("FAIL can't run node: " + run.error.message);
  process.exit(1);
}
process.exit(run.status === 0 ? 0 : 1);
