// SPDX-License-Identifier: MIT
#include "dialogue/editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>

#include "dialogue/complete.h"
#include "dialogue/keys.h"

namespace gitcmt {
namespace {

// --- The terminal's mode, and the signals that come while an answer is read

// The mode the terminal was in when the editor opened. Written once, before
// any handler that reads it is installed.
termios g_found_mode;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

constexpr int kHandledSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGTSTP,
                                   SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};

void RestoreFoundMode() { tcsetattr(STDIN_FILENO, TCSANOW, &g_found_mode); }

// Ending and stopping signals find the terminal as the editor found it: the
// handler puts the mode back, then lets the signal take its default course.
// When a stop ends, the handler is set up again and the answer is drawn anew
// by the reading side, which sees the read interrupted.
void OnSignal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGWINCH) {
    g_resized = 1;
  } else if (signal == SIGCONT) {
    g_continued = 1;
  } else {
    RestoreFoundMode();
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    struct sigaction mine;
    sigaction(signal, &default_action, &mine);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigset_t before;
    sigprocmask(SIG_UNBLOCK, &just_this, &before);
    raise(signal);  // ends the tool here, or stops it until it is continued
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(signal, &mine, nullptr);
    g_continued = 1;
  }
  errno = saved_errno;
}

// Installs `OnSignal` for its lifetime, except for signals the tool was
// started with ignored, which stay ignored.
class SignalHandlers {
 public:
  SignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kHandledSignals) sigaddset(&action.sa_mask, signal);
    // No SA_RESTART: the read that a signal interrupts returns, so that a
    // resize or the end of a stop is seen at once.
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      sigaction(kHandledSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) {
        sigaction(kHandledSignals[i], &action, nullptr);
      }
    }
  }
  ~SignalHandlers() {
    for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
      sigaction(kHandledSignals[i], &saved_[i], nullptr);
    }
  }
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;

 private:
  struct sigaction saved_[std::size(kHandledSignals)];
};

// --- Text helpers --------------------------------------------------------

// Whether `c` is drawn on top of the character before it (a combining mark,
// or another character that takes no column), so that the two are edited as
// one.
bool JoinsPrevious(wchar_t c) { return c != L'\0' && wcwidth(c) == 0; }

// How many wide characters the cursor of `line` steps over to the start of
// the character before it, or to the end of the one under it: a character and
// the marks drawn on it are one step for moving and for deleting.
int StepBack(const LineInfoW* line) {
  const wchar_t* to = line->cursor;
  while (to > line->buffer && JoinsPrevious(to[-1])) --to;
  if (to > line->buffer) --to;
  return static_cast<int>(line->cursor - to);
}

int StepForward(const LineInfoW* line) {
  const wchar_t* to = line->cursor;
  if (to < line->lastchar) ++to;
  while (to < line->lastchar && JoinsPrevious(*to)) ++to;
  return static_cast<int>(to - line->cursor);
}

size_t WidthOf(const wchar_t* begin, const wchar_t* end) {
  size_t width = 0;
  for (; begin < end; ++begin) {
    int w = wcwidth(*begin);
    width += w < 0 ? 1 : static_cast<size_t>(w);
  }
  return width;
}

// Whether `line`, drawn by libedit from the start of a row of `columns`
// columns, ends exactly at the right margin, so that the cursor after it has
// gone on to the start of the next row. As libedit draws them, a control
// character takes two columns (^X), a tab goes on to the next multiple of
// eight, a character that does not print takes seven or eight (\U+XXXX),
// and a character that does not fit at the end of a row goes to the next.
bool EndsAtMargin(const wchar_t* begin, const wchar_t* end, size_t columns) {
  size_t column = 0;
  for (; begin < end; ++begin) {
    const wchar_t c = *begin;
    size_t width;
    if (c == L'\t') {
      width = 8 - column % 8;
    } else if (c < 0x20 || c == 0x7f) {
      width = 2;
    } else if (int w = wcwidth(c); w >= 0) {
      width = static_cast<size_t>(w);
    } else {
      width = c > 0xffff ? 8 : 7;
    }
    if (column == columns || column + width > columns) column = 0;
    column += width;
  }
  return columns > 0 && column == columns;
}

std::wstring Widen(std::string_view text) {
  std::wstring wide;
  std::mbstate_t state = {};
  while (!text.empty()) {
    wchar_t c;
    size_t n = std::mbrtowc(&c, text.data(), text.size(), &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      state = {};
      n = 1;
    } else {
      wide += c;
      if (n == 0) n = 1;
    }
    text.remove_prefix(n);
  }
  return wide;
}

std::string Narrow(const wchar_t* begin, const wchar_t* end) {
  std::string text;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state = {};
  for (; begin < end; ++begin) {
    size_t n = std::wcrtomb(bytes, *begin, &state);
    if (n != static_cast<size_t>(-1)) text.append(bytes, n);
  }
  return text;
}

// Drops what no key press may put in an answer: bytes below 0x20 but tab,
// 0x7f, and the C1 control characters U+0080 to U+009F (the editor's names
// of function keys). The user's own key bindings could otherwise insert
// them. `text` is UTF-8.
void DropControlCharacters(std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7f) continue;
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i;  // C2 80 to C2 9F: U+0080 to U+009F
      continue;
    }
    kept += text[i];
  }
  text.swap(kept);
}

// How long an Escape waits for the rest of a key's sequence before it is
// taken for the Escape key: a terminal sends a key's sequence in one write,
// so its bytes come within a few milliseconds even over a network, while no
// one types a second key within 50 ms of Escape on purpose (neovim's
// 'ttimeoutlen' has the same default).
constexpr int kEscapeWaitMs = 50;

// The answer that a recalled one brings back under Up: on one line, with no
// control character.
std::string AsAnswer(std::string recalled) {
  std::replace(recalled.begin(), recalled.end(), '\n', ' ');
  DropControlCharacters(recalled);
  return recalled;
}

bool UsableTerm() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

// The tool's texts are UTF-8, so the editor needs a UTF-8 character type:
// the environment's, or else C.UTF-8. Leaves the character type as it was
// when neither can be had.
bool UseUtf8CharacterType() {
  auto utf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
  if (std::setlocale(LC_CTYPE, "") != nullptr && utf8()) return true;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && utf8()) return true;
  std::setlocale(LC_CTYPE, "C");
  return false;
}

// --- The editor ----------------------------------------------------------

// Characters that no key gives (the key decoder drops the C1 control
// characters typed as text). The vi command keys that move or delete one
// character reach libedit's own functions for that through them, after a
// count that makes the step a whole character.
constexpr wchar_t kViPrevChar = L'\x90';
constexpr wchar_t kViNextChar = L'\x91';
constexpr wchar_t kViDeleteNextChar = L'\x92';
constexpr wchar_t kViDeletePrevChar = L'\x93';
constexpr wchar_t kViReplaceChar = L'\x94';

// The answers of a run that Up and Down walk through, newest last.
constexpr size_t kHistorySize = 100;

// Returns more than 0 when the terminal has input to read (or a read would
// report its end), 0 when `milliseconds` passed without, and -1 when the
// wait failed (errno says why: EINTR for a signal).
int WaitForInput(int milliseconds) {
  pollfd terminal = {STDIN_FILENO, POLLIN, 0};
  return poll(&terminal, 1, milliseconds);
}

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

class TerminalEditor : public LineSource {
 public:
  TerminalEditor(ScopeSource scopes, RecalledAnswers recalled, FILE* errors);
  ~TerminalEditor() override;
  TerminalEditor(const TerminalEditor&) = delete;
  TerminalEditor& operator=(const TerminalEditor&) = delete;

  bool ReadAnswer(Question question, std::string_view text, std::ostream& out,
                  std::string& line) override;
  bool Ended() const override { return ended_; }

 private:
  static TerminalEditor& Of(EditLine* el);
  static int GetChar(EditLine* el, wchar_t* c);
  static char* Prompt(EditLine* el);
  static unsigned char Complete(EditLine* el, int key);
  static unsigned char DeleteBack(EditLine* el, int key);
  static unsigned char DeleteForward(EditLine* el, int key);
  static unsigned char DeleteOrEnd(EditLine* el, int key);
  static unsigned char Left(EditLine* el, int key);
  static unsigned char Right(EditLine* el, int key);
  static unsigned char End(EditLine* el, int key);
  static unsigned char Nothing(EditLine* el, int key);
  static unsigned char ViLeft(EditLine* el, int key);
  static unsigned char ViRight(EditLine* el, int key);
  static unsigned char ViDelete(EditLine* el, int key);
  static unsigned char ViDeleteBack(EditLine* el, int key);
  static unsigned char ViReplace(EditLine* el, int key);

  void AddFunctions();
  void Bind();
  void ReadUserBindings();
  bool InViMode();
  void FillHistory();
  int NextChar(wchar_t* c);
  void KeepCursorOnCharacter();
  void DrawAgain();
  const std::vector<std::string>* Candidates();
  int Columns();

  EditLine* el_;
  History* history_;
  HistEvent event_ = {};
  FILE* errors_;
  std::string prompt_;
  Question question_ = Question::kType;
  ScopeSource scopes_;
  RecalledAnswers recalled_;
  std::vector<std::string> answers_;  // of this run, oldest first
  std::optional<std::vector<std::string>> scope_candidates_;
  std::vector<std::string> type_candidates_ = TypeNames();
  std::string bytes_;    // read from the terminal, not yet keys
  std::u32string keys_;  // decoded, not yet handed to the editor
  size_t next_key_ = 0;
  size_t cursor_at_ = 0;  // where the cursor was when a key was last asked for
  bool ended_ = false;
};

TerminalEditor::TerminalEditor(ScopeSource scopes, RecalledAnswers recalled,
                               FILE* errors)
    : el_(el_init("git-cmt", stdin, stdout, errors)),
      history_(history_init()),
      errors_(errors),
      scopes_(std::move(scopes)) {
  // An empty answer is kept too: the first Up brings it back as it is (the
  // line stays empty), so that Up and Enter at every question give again
  // the message the answers came from.
  for (size_t i = 0; i < recalled.size(); ++i) {
    if (recalled[i]) recalled_[i] = AsAnswer(std::move(*recalled[i]));
  }
  el_set(el_, EL_CLIENTDATA, this);
  el_set(el_, EL_EDITOR, "emacs");
  el_set(el_, EL_PROMPT, &Prompt);
  el_set(el_, EL_GETCFN, &GetChar);
  history(history_, &event_, H_SETSIZE, static_cast<int>(kHistorySize) + 1);
  el_set(el_, EL_HIST, history, history_);
  AddFunctions();
  Bind();
  ReadUserBindings();
}

TerminalEditor::~TerminalEditor() {
  el_end(el_);
  history_end(history_);
  std::fclose(errors_);
  RestoreFoundMode();
}

void TerminalEditor::AddFunctions() {
  struct Function {
    const wchar_t* name;
    const wchar_t* help;
    unsigned char (*function)(EditLine*, int);
  };
  static constexpr Function kFunctions[] = {
      {L"gitcmt-complete", L"Complete the type or the scope", &Complete},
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
    el_wset(el_, EL_ADDFN, f.name, f.help, f.function);
  }
}

// Binds the tool's keys in the key maps of the current mode: in emacs mode
// its one map, in vi mode the map of typing in and the map of commands.
void TerminalEditor::Bind() {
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
    el_wset(el_, EL_BIND, b.key.c_str(), b.function, nullptr);
  }
  if (!InViMode()) {
    for (const Binding& b : kEmacs) {
      el_wset(el_, EL_BIND, b.key.c_str(), b.function, nullptr);
    }
    return;
  }
  for (const Binding& b : kViCommands) {
    el_wset(el_, EL_BIND, L"-a", b.key.c_str(), b.function, nullptr);
  }
}

// Reads the user's own settings as libedit's el_source does ($EDITRC, or
// else ~/.editrc; a line prefixed "git-cmt:" is for this tool alone; the
// first line libedit cannot take ends the reading), but a line at a time, so
// that after a line that starts the key maps afresh (`bind -v`, `bind -e`)
// the tool's keys are bound again for that mode, and the lines after it may
// still change them.
void TerminalEditor::ReadUserBindings() {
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
    if (el_parse(el_, argc, argv) == -1) break;
    if (StartsKeyMapsAfresh(argc, argv)) Bind();
  }
  std::free(buffer);
  tok_end(tokenizer);
  std::fclose(file);
}

bool TerminalEditor::InViMode() {
  const char* mode = nullptr;
  return el_get(el_, EL_EDITOR, &mode) == 0 && mode != nullptr &&
         std::strcmp(mode, "vi") == 0;
}

TerminalEditor& TerminalEditor::Of(EditLine* el) {
  void* self = nullptr;
  el_get(el, EL_CLIENTDATA, &self);
  return *static_cast<TerminalEditor*>(self);
}

char* TerminalEditor::Prompt(EditLine* el) { return Of(el).prompt_.data(); }

int TerminalEditor::GetChar(EditLine* el, wchar_t* c) {
  return Of(el).NextChar(c);
}

// Hands the editor one character of the next key, reading the terminal when
// no whole key is left. Bytes read past the end of an answer stay for the
// next question, so that a pasted block answers one question a line.
int TerminalEditor::NextChar(wchar_t* c) {
  KeepCursorOnCharacter();
  const EscapeFollowed escape_followed =
      InViMode() ? EscapeFollowed::kTwoKeys : EscapeFollowed::kAltKey;
  for (;;) {
    if (next_key_ < keys_.size()) {
      *c = static_cast<wchar_t>(keys_[next_key_++]);
      return 1;
    }
    keys_.clear();
    next_key_ = 0;
    size_t taken = 0;
    while (keys_.empty() &&
           (taken = DecodeKey(bytes_, keys_, escape_followed)) != 0) {
      bytes_.erase(0, taken);
    }
    if (!keys_.empty()) continue;
    if (ended_) return 0;
    // A stop or a resize while no read was waiting (during the scope
    // lookup, say) is drawn for before the next read.
    if (g_continued != 0 || g_resized != 0) DrawAgain();
    // What is left is the start of one key. When it starts with an Escape
    // and nothing more comes within the wait, a lone Escape is the Escape
    // key, and a longer start (of a sequence cut short) is dropped whole.
    if (!bytes_.empty() && bytes_[0] == '\x1b') {
      const int ready = WaitForInput(kEscapeWaitMs);
      if (ready == 0) {
        if (bytes_.size() == 1) keys_.push_back(U'\x1b');
        bytes_.clear();
        continue;
      }
      if (ready < 0 && errno == EINTR) {
        DrawAgain();
        continue;
      }
    }
    char buffer[256];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes_.append(buffer, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      DrawAgain();
    } else {
      // In the editor's mode a terminal read returns nothing only when the
      // terminal is gone; then, as after a failed read, no answer can come.
      ended_ = true;
      return n == 0 ? 0 : -1;
    }
  }
}

// A command of libedit's own that moves by wide characters (vi's w, b, e,
// ~, or Escape leaving typing in) may leave the cursor on a combining mark,
// inside a character; it goes to that character's end when it was moving
// right (unless that is the end of the line), and else to its start.
void TerminalEditor::KeepCursorOnCharacter() {
  const LineInfoW* line = el_wline(el_);
  const wchar_t* cursor = line->cursor;
  if (cursor < line->lastchar && JoinsPrevious(*cursor)) {
    const wchar_t* to = cursor;
    if (static_cast<size_t>(cursor - line->buffer) > cursor_at_) {
      while (to < line->lastchar && JoinsPrevious(*to)) ++to;
      if (to == line->lastchar) to = cursor;
    }
    while (to > line->buffer && JoinsPrevious(*to)) --to;
    el_cursor(el_, static_cast<int>(to - cursor));
    el_set(el_, EL_REFRESH);
    line = el_wline(el_);
  }
  cursor_at_ = static_cast<size_t>(line->cursor - line->buffer);
}

// After a stop, the terminal is put back in the editor's mode and the
// question with the answer so far is drawn again on the line the shell left
// the cursor on. After a resize, the cursor goes back to where the question
// starts (the terminal has rewrapped the rows to the new width) and it is
// all drawn again from there.
void TerminalEditor::DrawAgain() {
  if (g_continued != 0) {
    g_continued = 0;
    g_resized = 0;
    el_set(el_, EL_PREP_TERM, 0);
    el_set(el_, EL_PREP_TERM, 1);
    el_resize(el_);
    std::fputs("\r", stdout);
    el_set(el_, EL_REFRESH);
  }
  if (g_resized != 0) {
    g_resized = 0;
    el_resize(el_);
    const LineInfoW* line = el_wline(el_);
    const int columns = Columns();
    const size_t before_cursor =
        DisplayWidth(prompt_) + WidthOf(line->buffer, line->cursor);
    const size_t rows_up = before_cursor / static_cast<size_t>(columns);
    std::string move = "\r";
    if (rows_up > 0) move += "\x1b[" + std::to_string(rows_up) + "A";
    move += "\x1b[J";
    std::fputs(move.c_str(), stdout);
    el_set(el_, EL_REFRESH);
  }
}

int TerminalEditor::Columns() {
  int columns = 0;
  el_get(el_, EL_GETTC, "co", &columns);
  return columns > 0 ? columns : 80;
}

// What Tab completes at the question being read, or nullptr for nothing.
const std::vector<std::string>* TerminalEditor::Candidates() {
  switch (question_) {
    case Question::kType:
      return &type_candidates_;
    case Question::kScope:
      if (!scope_candidates_) {
        scope_candidates_ = scopes_ ? scopes_() : std::vector<std::string>{};
      }
      return &*scope_candidates_;
    default:
      return nullptr;
  }
}

unsigned char TerminalEditor::Complete(EditLine* el, int /*key*/) {
  TerminalEditor& self = Of(el);
  const std::vector<std::string>* candidates = self.Candidates();
  if (candidates == nullptr) return CC_NORM;
  const LineInfoW* line = el_wline(el);
  const std::string typed = Narrow(line->buffer, line->cursor);
  const std::vector<std::string> matches = Matches(*candidates, typed);
  if (matches.empty()) return CC_ERROR;
  const std::string common = CommonPrefix(matches);
  if (common.size() > typed.size()) {
    el_winsertstr(el, Widen(common.substr(typed.size())).c_str());
    return CC_REFRESH;
  }
  if (matches.size() == 1) return CC_NORM;
  std::string list = "\n";
  list += ListInColumns(matches, static_cast<size_t>(self.Columns()),
                        &DisplayWidth);
  std::fputs(list.c_str(), stdout);
  return CC_REDISPLAY;
}

unsigned char TerminalEditor::DeleteBack(EditLine* el, int /*key*/) {
  const int back = StepBack(el_wline(el));
  if (back == 0) return CC_ERROR;
  el_wdeletestr(el, back);
  return CC_REFRESH;
}

unsigned char TerminalEditor::DeleteForward(EditLine* el, int key) {
  const LineInfoW* line = el_wline(el);
  if (line->cursor == line->lastchar) return CC_ERROR;
  Right(el, key);
  return DeleteBack(el, key);
}

unsigned char TerminalEditor::DeleteOrEnd(EditLine* el, int key) {
  const LineInfoW* line = el_wline(el);
  if (line->buffer == line->lastchar) return CC_EOF;
  if (line->cursor == line->lastchar) return CC_NORM;
  return DeleteForward(el, key);
}

unsigned char TerminalEditor::Left(EditLine* el, int /*key*/) {
  const int back = StepBack(el_wline(el));
  if (back == 0) return CC_ERROR;
  el_cursor(el, -back);
  return CC_CURSOR;
}

unsigned char TerminalEditor::Right(EditLine* el, int /*key*/) {
  const int forward = StepForward(el_wline(el));
  if (forward == 0) return CC_ERROR;
  el_cursor(el, forward);
  return CC_CURSOR;
}

// libedit's own ed-move-to-end stops before the last character in vi mode,
// also while text is typed in.
unsigned char TerminalEditor::End(EditLine* el, int /*key*/) {
  const LineInfoW* line = el_wline(el);
  el_cursor(el, static_cast<int>(line->lastchar - line->cursor));
  return CC_CURSOR;
}

unsigned char TerminalEditor::Nothing(EditLine* /*el*/, int /*key*/) {
  return CC_NORM;
}

unsigned char TerminalEditor::ViLeft(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepBack(el_wline(el)), kViPrevChar);
}

unsigned char TerminalEditor::ViRight(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepForward(el_wline(el)), kViNextChar);
}

unsigned char TerminalEditor::ViDelete(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepForward(el_wline(el)), kViDeleteNextChar);
}

unsigned char TerminalEditor::ViDeleteBack(EditLine* el, int /*key*/) {
  return RunWithCount(el, StepBack(el_wline(el)), kViDeletePrevChar);
}

// libedit's r replaces one wide character: the combining marks on the
// character under the cursor go first, so that the new character replaces
// all of it.
unsigned char TerminalEditor::ViReplace(EditLine* el, int /*key*/) {
  const int marks = StepForward(el_wline(el)) - 1;
  if (marks > 0) {
    el_cursor(el, marks + 1);
    el_wdeletestr(el, marks);
    el_cursor(el, -1);
  }
  return RunWithCount(el, 1, kViReplaceChar);
}

// The run's answers, oldest first, then the recalled answer to `question_`,
// so that the first Up brings that back and the next ones the run's.
void TerminalEditor::FillHistory() {
  history(history_, &event_, H_CLEAR);
  for (const std::string& answer : answers_) {
    history(history_, &event_, H_ENTER, answer.c_str());
  }
  const std::optional<std::string>& recalled =
      recalled_[static_cast<size_t>(question_)];
  if (recalled) history(history_, &event_, H_ENTER, recalled->c_str());
}

bool TerminalEditor::ReadAnswer(Question question, std::string_view text,
                                std::ostream& out, std::string& line) {
  out.flush();
  line.clear();
  if (ended_) return false;
  prompt_.assign(text);
  question_ = question;
  FillHistory();
  int count = 0;
  const char* got;
  {
    SignalHandlers handlers;
    // el_gets starts by taking the terminal's size and drawing the question
    // afresh.
    g_resized = 0;
    g_continued = 0;
    got = el_gets(el_, &count);
    // Between answers the terminal is exactly as it was found.
    RestoreFoundMode();
  }
  if (got == nullptr || count <= 0) {
    std::fflush(stdout);
    return false;
  }
  line.assign(got, static_cast<size_t>(count));
  const bool fed = line.back() == '\n';
  if (fed) line.pop_back();
  // When the question and the answer end at the right margin, the cursor
  // has already gone on to a row of its own, and libedit's line feed for
  // Enter leaves that row empty: the cursor goes back up to it, so that the
  // caller's empty line after the answer is that row.
  if (fed) {
    std::wstring shown = Widen(prompt_);
    shown += Widen(line);
    if (EndsAtMargin(shown.data(), shown.data() + shown.size(),
                     static_cast<size_t>(Columns()))) {
      std::fputs("\x1b[A", stdout);
    }
  }
  std::fflush(stdout);
  DropControlCharacters(line);
  if (!line.empty()) {
    answers_.push_back(line);
    if (answers_.size() > kHistorySize) answers_.erase(answers_.begin());
  }
  return fed;
}

}  // namespace

size_t DisplayWidth(std::string_view text) {
  const std::wstring wide = Widen(text);
  return WidthOf(wide.data(), wide.data() + wide.size());
}

std::unique_ptr<LineSource> OpenTerminalEditor(ScopeSource scopes,
                                               const RecallSource& recall) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return nullptr;
  if (!UsableTerm()) return nullptr;
  if (tcgetattr(STDIN_FILENO, &g_found_mode) != 0) return nullptr;
  if (!UseUtf8CharacterType()) return nullptr;
  // libedit reports its own troubles (an unknown TERM, say) on this stream;
  // they are not the tool's to print.
  FILE* errors = std::fopen("/dev/null", "we");
  if (errors == nullptr) return nullptr;
  RecalledAnswers recalled;
  if (recall) recalled = recall();
  return std::make_unique<TerminalEditor>(std::move(scopes),
                                          std::move(recalled), errors);
}

}  // namespace gitcmt
