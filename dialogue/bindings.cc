// SPDX-License-Identifier: MIT
#include "dialogue/bindings.h"

#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogue/keys.h"
#include "dialogue/wide_text.h"

namespace gitcmt {
namespace {

// Characters that no key gives (the key decoder drops the C1 control
// characters typed as text). The vi command keys that move or delete one
// character reach libedit's own functions for that through them, after a
// count that makes the step a whole character.
constexpr wchar_t kViPrevChar = L'\x90';
constexpr wchar_t kViNextChar = L'\x91';
constexpr wchar_t kViDeleteNextChar = L'\x92';
constexpr wchar_t kViDeletePrevChar = L'\x93';
constexpr wchar_t kViReplaceChar = L'\x94';

// Whether the line of ~/.editrc that `argv` holds starts the key maps
// afresh: `bind -e` or `bind -v`, for this program or for all.
bool StartsKeyMapsAfresh(int argc, const char** argv) {
  if (argc < 2) return false;
  std::string_view command = argv[0];
  if (size_t colon = command.find(':'); colon != std::string_view::npos) {
    command.remove_prefix(colon + 1);
  }
  if (command != "bind") return false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-e") == 0 || std::strcmp(argv[i], "-v") == 0) {
      return true;
    }
  }
  return false;
}

// Has libedit run its own command `code` next, with the count of wide
// characters that one whole character takes (when more than one), so that
// what libedit does around it still holds: a count typed before the key, an
// operator waiting for its motion (d, c, y), the yank buffer that p puts, and
// the change that `.` repeats.
unsigned char RunWithCount(EditLine* el, int count, wchar_t code) {
  std::wstring keys = count > 1 ? std::to_wstring(count) : std::wstring();
  keys += code;
  el_wpush(el, keys.c_str());
  return CC_ARGHACK;  // keeps the count and the operator for what is pushed
}

// The steps of `StepBack` and `StepForward` from the cursor of `el`.
int StepBackInLine(EditLine* el) {
  const LineInfoW* line = el_wline(el);
  return StepBack(line->buffer, line->cursor);
}

int StepForwardInLine(EditLine* el) {
  const LineInfoW* line = el_wline(el);
  return StepForward(line->cursor, line->lastchar);
}

unsigned char Left(EditLine* el, int /*key*/) {
  const int back = StepBackInLine(el);
  if (back == 0) return CC_ERROR;
  el_cursor(el, -back);
  return CC_CURSOR;
}

unsigned char Right(EditLine* el, int /*key*/) {
  const int forward = StepForwardInLine(el);
  if (forward == 0) return CC_ERROR;
  el_cursor(el, forward);
  return CC_CURSOR;
}

unsigned char DeleteBack(EditLine* el, int /*key*/) {
  const int back = StepBackInLine(el);
  if (back == 0) return CC_ERROR;
  el_wdeletestr(el, back);
  return CC_REFRESH;
}

unsigned char DeleteForward(EditLine* el, int key) {
  const LineInfoW* line = el_wline(el);
  if (line->cursor == line->lastchar) return CC_ERROR;
  Right(el, key);
  return DeleteBack(el, key);
}

unsigned char DeleteOrEnd(EditLine* el, int key) {
  const LineInfoW* line = el_wline(el);
  if (line->buffer == line->lastchar) return CC_EOF;
  if (line->cursor == line->lastchar) return CC_NORM;
  return DeleteForward(el, key);
}

// libedit's own ed-move-to-end stops before the last character in vi mode,
// also while text is typed in.
unsigned char End(EditLine* el, int /*key*/) {
  const LineInfoW* line = el_wline(el);
  el_cursor(el, static_cast<int>(line->lastchar - line->cursor));
  return CC_CURSOR;
}

unsigned char Nothing(EditLine* /*el*/, int /*key*/) { return CC_NORM; }

unsigned char ViLeft(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepBackInLine(el), kViPrevChar);
}

unsigned char ViRight(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepForwardInLine(el), kViNextChar);
}

unsigned char ViDelete(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepForwardInLine(el), kViDeleteNextChar);
}

unsigned char ViDeleteBack(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepBackInLine(el), kViDeletePrevChar);
}

// libedit's r replaces one wide character: the combining marks on the
// character under the cursor go first, so that the new character replaces
// all of it.
unsigned char ViReplace(EditLine* el, int /*key*/) {
  const int marks = StepForwardInLine(el) - 1;
  if (marks > 0) {
    el_cursor(el, marks + 1);
    el_wdeletestr(el, marks);
    el_cursor(el, -1);
  }
  return RunWithCount(el, 1, kViReplaceChar);
}

}  // namespace

void AddKeyFunctions(EditLine* el, KeyFunction complete) {
  struct Function {
    const wchar_t* name;
    const wchar_t* help;
    KeyFunction function;
  };
  const Function kFunctions[] = {
      {L"gitcmt-complete", L"Complete the type or the scope", complete},
      {L"gitcmt-delete-back", L"Delete the character before the cursor",
       &DeleteBack},
      {L"gitcmt-delete-forward", L"Delete the character under the cursor",
       &DeleteForward},
      {L"gitcmt-delete-or-end",
       L"Delete under the cursor, or end an empty line", &DeleteOrEnd},
      {L"gitcmt-left", L"Move one character left", &Left},
      {L"gitcmt-right", L"Move one character right", &Right},
      {L"gitcmt-end", L"Move to the end of the line", &End},
      {L"gitcmt-nothing", L"Do nothing", &Nothing},
      {L"gitcmt-vi-left", L"vi: move one character left", &ViLeft},
      {L"gitcmt-vi-right", L"vi: move one character right", &ViRight},
      {L"gitcmt-vi-delete", L"vi: delete the character under the cursor",
       &ViDelete},
      {L"gitcmt-vi-delete-back", L"vi: delete the character before the cursor",
       &ViDeleteBack},
      {L"gitcmt-vi-replace", L"vi: replace the character under the cursor",
       &ViReplace},
  };
  // The wide call keeps these names as they are; the narrow one would copy
  // them and never free the copies.
  for (const Function& f : kFunctions) {
    el_wset(el, EL_ADDFN, f.name, f.help, f.function);
  }
}

void BindKeys(EditLine* el) {
  auto wide = [](std::u32string_view key) {
    return std::wstring(key.begin(), key.end());
  };
  struct Binding {
    std::wstring key;
    const wchar_t* function;
  };
  // Where text is typed in, in both modes.
  const Binding kTyping[] = {
      {L"^I", L"gitcmt-complete"},
      {L"^H", L"gitcmt-delete-back"},
      {L"^?", L"gitcmt-delete-back"},
      {L"^D", L"gitcmt-delete-or-end"},
      {L"^V", L"gitcmt-nothing"},
      {L"^Q", L"gitcmt-nothing"},
      {wide(keys::kUp), L"ed-prev-history"},
      {wide(keys::kDown), L"ed-next-history"},
      {wide(keys::kLeft), L"gitcmt-left"},
      {wide(keys::kRight), L"gitcmt-right"},
      {wide(keys::kHome), L"ed-move-to-beg"},
      {wide(keys::kEnd), L"gitcmt-end"},
      {wide(keys::kDelete), L"gitcmt-delete-forward"},
      {wide(keys::kWordLeft), L"ed-prev-word"},
      {wide(keys::kWordRight), L"em-next-word"},
      {wide(keys::kDeleteWordLeft), L"ed-delete-prev-word"},
      {wide(keys::kDeleteWordRight), L"em-delete-next-word"},
  };
  const Binding kEmacs[] = {
      {L"^B", L"gitcmt-left"},
      {L"^F", L"gitcmt-right"},
      {L"^U", L"vi-kill-line-prev"},
      {L"^W", L"ed-delete-prev-word"},
  };
  // vi's command mode. Escape there stays in it: with no key sequence that
  // starts with Escape, it waits for nothing.
  const Binding kViCommands[] = {
      {L"^[", L"gitcmt-nothing"},
      {L"h", L"gitcmt-vi-left"},
      {L"^H", L"gitcmt-vi-left"},
      {L"^?", L"gitcmt-vi-left"},
      {L"l", L"gitcmt-vi-right"},
      {L" ", L"gitcmt-vi-right"},
      {L"x", L"gitcmt-vi-delete"},
      {L"X", L"gitcmt-vi-delete-back"},
      {L"r", L"gitcmt-vi-replace"},
      {std::wstring(1, kViPrevChar), L"ed-prev-char"},
      {std::wstring(1, kViNextChar), L"ed-next-char"},
      {std::wstring(1, kViDeleteNextChar), L"ed-delete-next-char"},
      {std::wstring(1, kViDeletePrevChar), L"ed-delete-prev-char"},
      {std::wstring(1, kViReplaceChar), L"vi-replace-char"},
      {wide(keys::kUp), L"ed-prev-history"},
      {wide(keys::kDown), L"ed-next-history"},
      {wide(keys::kLeft), L"gitcmt-vi-left"},
      {wide(keys::kRight), L"gitcmt-vi-right"},
      {wide(keys::kHome), L"ed-move-to-beg"},
      {wide(keys::kEnd), L"ed-move-to-end"},
      {wide(keys::kDelete), L"gitcmt-vi-delete"},
      {wide(keys::kWordLeft), L"vi-prev-word"},
      {wide(keys::kWordRight), L"vi-next-word"},
  };
  for (const Binding& b : kTyping) {
    el_wset(el, EL_BIND, b.key.c_str(), b.function, nullptr);
  }
  if (!InViMode(el)) {
    for (const Binding& b : kEmacs) {
      el_wset(el, EL_BIND, b.key.c_str(), b.function, nullptr);
    }
    return;
  }
  for (const Binding& b : kViCommands) {
    el_wset(el, EL_BIND, L"-a", b.key.c_str(), b.function, nullptr);
  }
}

void ReadUserBindings(EditLine* el) {
  std::string path;
  if (const char* editrc = secure_getenv("EDITRC"); editrc != nullptr) {
    path = editrc;
  } else if (const char* home = secure_getenv("HOME"); home != nullptr) {
    path = std::string(home) + "/.editrc";
  } else {
    return;
  }
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return;
  Tokenizer* tokenizer = tok_init(nullptr);
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t n;
  while ((n = getline(&buffer, &capacity, file)) != -1) {
    std::string line(buffer, static_cast<size_t>(n));
    if (line == "\n") continue;
    if (line.back() == '\n') line.pop_back();
    const size_t start = line.find_first_not_of(" \t\v\f\r");
    if (start != std::string::npos && line[start] == '#') continue;
    int argc = 0;
    const char** argv = nullptr;
    tok_reset(tokenizer);
    tok_str(tokenizer, line.c_str() + std::min(start, line.size()), &argc,
            &argv);
    if (el_parse(el, argc, argv) == -1) break;
    if (StartsKeyMapsAfresh(argc, argv)) BindKeys(el);
  }
  std::free(buffer);
  tok_end(tokenizer);
  std::fclose(file);
}

bool InViMode(EditLine* el) {
  const char* mode = nullptr;
  return el_get(el, EL_EDITOR, &mode) == 0 && mode != nullptr &&
         std::strcmp(mode, "vi") == 0;
}

}  // namespace gitcmt
