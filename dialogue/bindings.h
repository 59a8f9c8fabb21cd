// SPDX-License-Identifier: MIT
// The tool's keys in libedit: the editing functions it adds (moves and
// deletes by whole characters, in emacs mode and in vi's command mode), the
// keys bound to them and to libedit's own functions in emacs mode and in
// vi's two modes, and the user's own settings read on top. The editor
// (editor.h) adds its completion here and decides nothing about keys.
//
// Calling sequence, once, after el_init:
//
//   el_set(el, EL_EDITOR, "emacs");
//   AddKeyFunctions(el, &Complete);  // the names the bindings use
//   BindKeys(el);
//   ReadUserBindings(el);            // may switch to vi mode and bind again
//
// then, while keys are read, `InViMode(el)` says which mode the user is in.
#ifndef DIALOGUE_BINDINGS_H_
#define DIALOGUE_BINDINGS_H_

#include <histedit.h>

namespace gitcmt {

/// A function that a key may be bound to, as libedit calls it.
using KeyFunction = unsigned char (*)(EditLine* el, int key);

/// Adds the tool's editing functions to `el`, named "gitcmt-...", with
/// `complete` as "gitcmt-complete" (Tab).
void AddKeyFunctions(EditLine* el, KeyFunction complete);

/// Binds the tool's keys in the key maps of the mode `el` is in: in emacs
/// mode its one map, in vi mode the map of typing in and the map of
/// commands. The keys are the characters `DecodeKey` (keys.h) gives.
void BindKeys(EditLine* el);

/// Reads the user's own settings as libedit's el_source does ($EDITRC, or
/// else ~/.editrc; a line prefixed "git-cmt:" is for this tool alone; the
/// first line libedit cannot take ends the reading), but a line at a time,
/// so that after a line that starts the key maps afresh (`bind -v`,
/// `bind -e`) the tool's keys are bound again for that mode, and the lines
/// after it may still change them. Nothing is read when neither is set or
/// the file cannot be opened.
void ReadUserBindings(EditLine* el);

/// Whether `el` edits as vi does.
[[nodiscard]] bool InViMode(EditLine* el);

}  // namespace gitcmt

#endif  // DIALOGUE_BINDINGS_H_
