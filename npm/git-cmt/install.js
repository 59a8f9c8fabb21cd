// SPDX-License-Identifier: MIT
// Run by the package manager after it installs git-cmt: puts this
// platform's executable in place of the launcher bin/git-cmt, so that
// node_modules/.bin/git-cmt (a link to it) runs the executable itself, with
// no Node process in between.
//
// The copy is made beside the launcher and renamed over it: the file is
// replaced, never written into, so a file that a package store shares
// between projects by a hard link stays as it is, and a git-cmt that is
// running meanwhile goes on undisturbed. Installing again, updating or
// rebuilding runs this again on a fresh launcher. Whatever goes wrong here
// leaves the launcher, which runs the same executable through Node: the
// install itself never fails because of this script.
'use strict';

const fs = require('fs');
const path = require('path');
const { findExecutable } = require('./lib/platform');

const { executable } = findExecutable();
if (executable !== null) {
  const launcher = path.join(__dirname, 'bin', 'git-cmt');
  const copy = `${launcher}.${process.pid}.tmp`;
  try {
    fs.copyFileSync(executable, copy);
    fs.chmodSync(copy, 0o755);
    fs.renameSync(copy, launcher);
  } catch (error) {
    try {
      fs.unlinkSync(copy);
    } catch (ignored) {
      // There was no copy to remove.
    }
  }
}
