// SPDX-License-Identifier: MIT
#include "dialogue/editor.h"

#include <histedit.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "dialogue/bindings.h"
#include "dialogue/complete.h"
#include "dialogue/keys.h"
#include "dialogue/terminal_mode.h"
#include "dialogue/wide_text.h"

namespace gitcmt {
namespace {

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

// The answers of a run that Up and Down walk through, newest last.
constexpr size_t kHistorySize = 100;

// Returns more than 0 when the terminal has input to read (or a read would
// report its end), 0 when `milliseconds` passed without, and -1 when the
// wait failed (errno says why: EINTR for a signal).
int WaitForInput(int milliseconds) {
  pollfd terminal = {STDIN_FILENO, POLLIN, 0};
  return poll(&terminal, 1, milliseconds);
}

class TerminalEditor : public LineSource {
 public:
  TerminalEditor(std::vector<std::string> types, ScopeSource scopes,
                 RecalledAnswers recalled, ProposalSource propose,
                 FILE* errors);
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

  void FillHistory();
  void TypeInProposal();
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
  ProposalSource propose_;
  std::vector<std::string> first_scopes_;  // offered before the others
  std::string proposal_;  // typed in at the next question's first key
  std::vector<std::string> type_candidates_;
  std::string bytes_;    // read from the terminal, not yet keys
  std::u32string keys_;  // decoded, not yet handed to the editor
  size_t next_key_ = 0;
  size_t cursor_at_ = 0;  // where the cursor was when a key was last asked for
  bool ended_ = false;
};

TerminalEditor::TerminalEditor(std::vector<std::string> types,
                               ScopeSource scopes, RecalledAnswers recalled,
                               ProposalSource propose, FILE* errors)
    : el_(el_init("git-cmt", stdin, stdout, errors)),
      history_(history_init()),
      errors_(errors),
      scopes_(std::move(scopes)),
      propose_(std::move(propose)),
      type_candidates_(std::move(types)) {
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
  AddKeyFunctions(el_, &Complete);
  BindKeys(el_);
  ReadUserBindings(el_);
}

TerminalEditor::~TerminalEditor() {
  el_end(el_);
  history_end(history_);
  std::fclose(errors_);
  RestoreFoundMode();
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
  if (propose_.start) std::exchange(propose_.start, nullptr)();
  TypeInProposal();
  KeepCursorOnCharacter();
  const EscapeFollowed escape_followed =
      InViMode(el_) ? EscapeFollowed::kTwoKeys : EscapeFollowed::kAltKey;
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
    if (TerminalChanged()) DrawAgain();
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

// Types the proposal in, once the question is drawn, as the answer to edit:
// its characters are handed to the editor as keys, as if typed. Not over
// keys typed ahead, which answer as they were typed.
void TerminalEditor::TypeInProposal() {
  if (proposal_.empty()) return;
  const std::wstring text = Widen(std::exchange(proposal_, {}));
  if (!bytes_.empty() || next_key_ < keys_.size()) return;
  if (WaitForInput(0) != 0) return;
  keys_.assign(text.begin(), text.end());
  next_key_ = 0;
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
  if (TakeStopEnded()) {
    TakeResized();  // drawn for the new size below anyway
    el_set(el_, EL_PREP_TERM, 0);
    el_set(el_, EL_PREP_TERM, 1);
    el_resize(el_);
    std::fputs("\r", stdout);
    el_set(el_, EL_REFRESH);
  }
  if (TakeResized()) {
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
  const std::vector<std::string> matches =
      self.question_ == Question::kScope
          ? MatchesFirstOf(self.first_scopes_, *candidates, typed)
          : Matches(*candidates, typed);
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
  if (question == Question::kScope && propose_.take) {
    ScopeProposal proposal = std::exchange(propose_.take, nullptr)();
    proposal_ = AsAnswer(std::move(proposal.text));
    first_scopes_ = std::move(proposal.first);
  }
  FillHistory();
  int count = 0;
  const char* got;
  {
    SignalHandlers handlers;
    // el_gets starts by taking the terminal's size and drawing the question
    // afresh.
    ForgetTerminalChanges();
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

std::unique_ptr<LineSource> OpenTerminalEditor(std::vector<std::string> types,
                                               ScopeSource scopes,
                                               const RecallSource& recall,
                                               ProposalSource propose) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return nullptr;
  if (!UsableTerm()) return nullptr;
  if (!SaveFoundMode()) return nullptr;
  if (!UseUtf8CharacterType()) return nullptr;
  // libedit reports its own troubles (an unknown TERM, say) on this stream;
  // they are not the tool's to print.
  FILE* errors = std::fopen("/dev/null", "we");
  if (errors == nullptr) return nullptr;
  RecalledAnswers recalled;
  if (recall) recalled = recall();
  return std::make_unique<TerminalEditor>(std::move(types), std::move(scopes),
                                          std::move(recalled),
                                          std::move(propose), errors);
}

}  // namespace gitcmt
