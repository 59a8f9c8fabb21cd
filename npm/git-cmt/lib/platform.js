// SPDX-License-Identifier: MIT
// Which of git-cmt's platform packages serves this machine, and where its
// executable is. The launcher (bin/git-cmt) and the install script
// (install.js) both ask here.
'use strict';

const path = require('path');

// The platforms with a package of their own, git-cmt-PLATFORM, each holding
// the static executable as bin/git-cmt.
const SUPPORTED = ['linux-x64', 'linux-arm64'];

// This machine's platform as npm names it in "os" and "cpu".
function currentPlatform() {
  return `${process.platform}-${process.arch}`;
}

// { platform, supported, executable }: the executable is the path of the
// platform package's bin/git-cmt, or null when this platform has no package
// or its package was not installed (optional dependencies left out). The
// package is looked up from this one's own directory, as Node resolves a
// dependency, so a hoisted, nested or linked (pnpm) install finds it alike.
function findExecutable() {
  const platform = currentPlatform();
  const supported = SUPPORTED.includes(platform);
  let executable = null;
  if (supported) {
    try {
      const manifest = require.resolve(`git-cmt-${platform}/package.json`, {
        paths: [__dirname],
      });
      executable = path.join(path.dirname(manifest), 'bin', 'git-cmt');
    } catch (error) {
      executable = null;
    }
  }
  return { platform, supported, executable };
}

module.exports = { SUPPORTED, findExecutable };
