// SPDX-License-Identifier: MIT
// The start-up baseline of bench/run: a program that prints one line and
// does nothing else, linked the same way as git-cmt.
#include <cstdio>

int main() {
  std::fputs("hello\n", stdout);
  return 0;
}
