// SPDX-License-Identifier: MIT
#include "dialogue/editor.h"

#include <histedit.h>
#include <langinfo.h>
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
// and 0x7f. The user's own key bindings could otherwise insert them.
void DropControlBytes(std::string& line) {
  std::erase_if(line, [](char c) {
    return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
  });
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

class TerminalEditor : public LineSource {
 public:
  TerminalEditor(ScopeSource scopes, FILE* errors);
  ~TerminalEditor() override;
  TerminalEditor(const TerminalEditor&) = delete;
  TerminalEditor& operator=(const TerminalEditor&) = delete;

  bool ReadAnswer(std::string_view question, Completion completion,
                  std::ostream& out, std::string& line) override;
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
  static unsigned char Nothing(EditLine* el, int key);

  void Bind();
  int NextChar(wchar_t* c);
  void DrawAgain();
  const std::vector<std::string>& Candidates();
  int Columns();

  EditLine* el_;
  History* history_;
  HistEvent event_ = {};
  FILE* errors_;
  std::string prompt_;
  Completion completion_ = Completion::kNone;
  ScopeSource scopes_;
  std::optional<std::vector<std::string>> scope_candidates_;
  std::vector<std::string> type_candidates_ = TypeNames();
  std::vector<std::string> no_candidates_;
  std::string bytes_;    // read from the terminal, not yet keys
  std::u32string keys_;  // decoded, not yet handed to the editor
  size_t next_key_ = 0;
  bool ended_ = false;
};

TerminalEditor::TerminalEditor(ScopeSource scopes, FILE* errors)
    : el_(el_init("git-cmt", stdin, stdout, errors)),
      history_(history_init()),
      errors_(errors),
      scopes_(std::move(scopes)) {
  el_set(el_, EL_CLIENTDATA, this);
  el_set(el_, EL_EDITOR, "emacs");
  el_set(el_, EL_PROMPT, &Prompt);
  el_set(el_, EL_GETCFN, &GetChar);
  history(history_, &event_, H_SETSIZE, 100);
  el_set(el_, EL_HIST, history, history_);
  Bind();
  // The user's own ~/.editrc (or $EDITRC) comes last, so that it may change
  // any of the above.
  el_source(el_, nullptr);
}

TerminalEditor::~TerminalEditor() {
  el_end(el_);
  history_end(history_);
  std::fclose(errors_);
  RestoreFoundMode();
}

void TerminalEditor::Bind() {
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
      {L"gitcmt-nothing", L"Do nothing", &Nothing},
  };
  // The wide call keeps these names as they are; the narrow one would copy
  // them and never free the copies.
  for (const Function& f : kFunctions) {
    el_wset(el_, EL_ADDFN, f.name, f.help, f.function);
  }
  auto narrow = [](std::u32string_view key) {
    return std::string(key.begin(), key.end());  // the sequences are ASCII
  };
  const std::pair<std::string, const char*> kBindings[] = {
      {"^I", "gitcmt-complete"},
      {"^H", "gitcmt-delete-back"},
      {"^?", "gitcmt-delete-back"},
      {"^D", "gitcmt-delete-or-end"},
      {"^B", "gitcmt-left"},
      {"^F", "gitcmt-right"},
      {"^U", "vi-kill-line-prev"},
      {"^W", "ed-delete-prev-word"},
      {"^V", "gitcmt-nothing"},
      {"^Q", "gitcmt-nothing"},
      {narrow(keys::kUp), "ed-prev-history"},
      {narrow(keys::kDown), "ed-next-history"},
      {narrow(keys::kLeft), "gitcmt-left"},
      {narrow(keys::kRight), "gitcmt-right"},
      {narrow(keys::kHome), "ed-move-to-beg"},
      {narrow(keys::kEnd), "ed-move-to-end"},
      {narrow(keys::kDelete), "gitcmt-delete-forward"},
      {narrow(keys::kWordLeft), "ed-prev-word"},
      {narrow(keys::kWordRight), "em-next-word"},
      {narrow(keys::kDeleteWordLeft), "ed-delete-prev-word"},
      {narrow(keys::kDeleteWordRight), "em-delete-next-word"},
  };
  for (const auto& [key, function] : kBindings) {
    el_set(el_, EL_BIND, key.c_str(), function, nullptr);
  }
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
  for (;;) {
    if (next_key_ < keys_.size()) {
      *c = static_cast<wchar_t>(keys_[next_key_++]);
      return 1;
    }
    keys_.clear();
    next_key_ = 0;
    size_t taken = 0;
    while (keys_.empty() && (taken = DecodeKey(bytes_, keys_)) != 0) {
      bytes_.erase(0, taken);
    }
    if (!keys_.empty()) continue;
    if (ended_) return 0;
    // A stop or a resize while no read was waiting (during the scope
    // lookup, say) is drawn for before the next read.
    if (g_continued != 0 || g_resized != 0) DrawAgain();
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

const std::vector<std::string>& TerminalEditor::Candidates() {
  switch (completion_) {
    case Completion::kTypes:
      return type_candidates_;
    case Completion::kScopes:
      if (!scope_candidates_) {
        scope_candidates_ = scopes_ ? scopes_() : std::vector<std::string>{};
      }
      return *scope_candidates_;
    case Completion::kNone:
      break;
  }
  return no_candidates_;
}

unsigned char TerminalEditor::Complete(EditLine* el, int /*key*/) {
  TerminalEditor& self = Of(el);
  if (self.completion_ == Completion::kNone) return CC_NORM;
  const LineInfoW* line = el_wline(el);
  const std::string typed = Narrow(line->buffer, line->cursor);
  const std::vector<std::string> matches = Matches(self.Candidates(), typed);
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

unsigned char TerminalEditor::Nothing(EditLine* /*el*/, int /*key*/) {
  return CC_NORM;
}

bool TerminalEditor::ReadAnswer(std::string_view question,
                                Completion completion, std::ostream& out,
                                std::string& line) {
  out.flush();
  line.clear();
  if (ended_) return false;
  prompt_.assign(question);
  completion_ = completion;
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
  std::fflush(stdout);
  if (got == nullptr || count <= 0) return false;
  line.assign(got, static_cast<size_t>(count));
  const bool fed = line.back() == '\n';
  if (fed) line.pop_back();
  DropControlBytes(line);
  if (!line.empty()) history(history_, &event_, H_ENTER, line.c_str());
  return fed;
}

}  // namespace

size_t DisplayWidth(std::string_view text) {
  const std::wstring wide = Widen(text);
  return WidthOf(wide.data(), wide.data() + wide.size());
}

std::unique_ptr<LineSource> OpenTerminalEditor(ScopeSource scopes) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return nullptr;
  if (!UsableTerm()) return nullptr;
  if (tcgetattr(STDIN_FILENO, &g_found_mode) != 0) return nullptr;
  if (!UseUtf8CharacterType()) return nullptr;
  // libedit reports its own troubles (an unknown TERM, say) on this stream;
  // they are not the tool's to print.
  FILE* errors = std::fopen("/dev/null", "we");
  if (errors == nullptr) return nullptr;
  return std::make_unique<TerminalEditor>(std::move(scopes), errors);
}

}  // namespace gitcmt
