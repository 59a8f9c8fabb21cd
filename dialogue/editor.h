// SPDX-License-Identifier: MIT
// The line editor for a person at a terminal: answers are typed and edited
// in place (arrows, Home/End, word moves, Ctrl-U/K/W, whole-character
// Backspace and Delete), Up and Down walk through the answers given so far in
// this run, and Tab completes the commit types and the scopes used before.
// The editing itself is libedit's; only this file pair and the tool's keys
// (bindings.h) know it. The terminal's mode and the signals are kept in
// terminal_mode.h, the columns and steps of wide characters in wide_text.h.
//
// The user's ~/.editrc (or $EDITRC; lines prefixed "git-cmt:" are for this
// tool alone) may change the bindings; with `bind -v` the editing is vi's:
// Escape ends typing in, and the command keys are libedit's, with h, l, x,
// X, Backspace and the arrows stepping over a whole character (a CJK one, or
// one with its combining marks). An Escape that no other byte follows within
// 50 ms is the Escape key (in emacs mode libedit's Meta prefix); a key's own
// sequence comes within that.
//
// Calling sequence: at start-up, `OpenTerminalEditor` returns an editor when
// one can be used; the questions then read through it instead of through a
// `StdinReader`. Nothing fails: when no editor can be used, the caller reads
// bytes as it would from a pipe.
//
// The editor owns the terminal's mode. It saves the mode it finds, changes
// it only while an answer is being read, and restores it on every way out:
// when the answer is done, when a signal ends the tool (Ctrl-C, Ctrl-\,
// SIGTERM, SIGHUP: the tool then ends by that signal), while the tool is
// stopped (Ctrl-Z; after `fg` the question and the half-typed answer are
// drawn again), and when the editor is destroyed.
#ifndef DIALOGUE_EDITOR_H_
#define DIALOGUE_EDITOR_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/proposal.h"

namespace gitcmt {

/// Gives the scopes that Tab offers at the scope question. Called at most
/// once, on the first Tab there; an empty list offers nothing.
using ScopeSource = std::function<std::vector<std::string>()>;

/// Gives the answers that Up brings back first. Called once, when the
/// editor opens (so only at a terminal); it may write to the screen.
using RecallSource = std::function<RecalledAnswers()>;

/// What the scope question starts with: `start` is called once, as the
/// editor first waits for a key (the first question is on the screen), to
/// set the work going; `take` once, when the scope question is first asked,
/// and must not wait. Either may be empty.
struct ProposalSource {
  std::function<void()> start;
  std::function<ScopeProposal()> take;
};

/// Opens the editor when standard input and standard output are terminals,
/// TERM is set, not empty and not "dumb", and the character type is UTF-8
/// (the environment's, or else C.UTF-8). Returns nullptr otherwise, without
/// calling `recall`. At each question, the first Up brings back that
/// question's answer in what `recall` gives, if it has one (on one line: a
/// line feed in it becomes a space, and control characters are left out),
/// an empty one too, which leaves the line empty; the next ones, and Down,
/// walk through the answers given so far in this run.
/// Tab completes `types` at the type question.
/// The first time the scope question is asked, the text of what `propose`
/// takes is typed in as the answer (on one line, without control
/// characters), to be edited as typed text is, unless keys typed ahead are
/// waiting; Tab there offers the proposal's `first` scopes before those of
/// `scopes`: the others only when none of those fits what was typed.
[[nodiscard]] std::unique_ptr<LineSource> OpenTerminalEditor(
    std::vector<std::string> types, ScopeSource scopes,
    const RecallSource& recall = nullptr, ProposalSource propose = {});

}  // namespace gitcmt

#endif  // DIALOGUE_EDITOR_H_
