// The history of an article's changes, for undo and redo. A step knows how to do
// and undo itself and holds only what it changed (a text before and after, the
// record that was added or removed), so a step costs memory in proportion to its
// change, never to the article: a deleted picture is held once, by reference.
//
// Steps are numbered as they are made; `position` is the number of the last step
// done (0 before any). The article is as it was saved when `position` is the
// number noted at the save.

// Steps beyond this many are forgotten, oldest first.
export const HISTORY_LIMIT = 5000;
// Typing into the same text merges into one step until a pause this long.
export const TYPING_PAUSE = 1000;

export function createHistory(state) {
  let done = [];
  let undone = [];
  let counter = 0;

  const top = () => done[done.length - 1];
  const sync = () => { state.position = done.length ? top().number : 0; };

  return {
    // Records a step that has just been done. A new step clears what could be redone.
    push(step) {
      step.number = ++counter;
      done.push(step);
      if (done.length > HISTORY_LIMIT) done.splice(0, done.length - HISTORY_LIMIT);
      undone = [];
      sync();
      return step;
    },
    // The last step, when the change `key` made at `time` may still merge into it:
    // the same key, not sealed, not undone since, and within the typing pause.
    mergeable(key, time) {
      const last = top();
      if (!last || last.sealed || last.key !== key || undone.length) return null;
      return time - last.time <= TYPING_PAUSE ? last : null;
    },
    // The next change starts a step of its own (after a save, or a caret move).
    seal() { const last = top(); if (last) last.sealed = true; },
    undo() {
      const step = done.pop();
      if (!step) return null;
      step.undo();
      step.sealed = true;
      undone.push(step);
      sync();
      return step;
    },
    redo() {
      const step = undone.pop();
      if (!step) return null;
      step.redo();
      done.push(step);
      sync();
      return step;
    },
    clear() {
      done = [];
      undone = [];
      sync();
    },
    get canUndo() { return done.length > 0; },
    get canRedo() { return undone.length > 0; },
    get size() { return done.length; },
  };
}
