// What the paragraph, list and table toolbars share: a press on a format button
// runs one editing command on the current selection, and the changed markup goes
// back into the record.
import { selectionText, runEditingCommand, askForLink, markNewLink } from '../lib/editing.js';

const COMMANDS = {
  bold: ['bold'],
  italic: ['italic'],
  underline: ['underline'],
  strike: ['strikeThrough'],
  highlight: ['hiliteColor', 'yellow'],
  link: ['createLink'],
};

export const selectionCommands = {
  methods: {
    isSelected() { return selectionText() !== ''; },
    press(name) { this.format(...COMMANDS[name]); },
    // `target()` names the element the command may change; the command runs only
    // when the whole selection lies inside it, so the element that changes is the
    // one whose markup goes back into the record.
    format(command, value) {
      if (!this.isSelected()) return;
      const target = this.target();
      if (!target) return;
      let argument = value;
      if (command === 'createLink') {
        argument = askForLink();
        if (!argument) return;
      }
      runEditingCommand(command, argument);
      if (command === 'createLink') markNewLink(target, argument);
      this.setContent(target);
      if (this.clearsSelection(command)) document.getSelection().removeAllRanges();
    },
    clearsSelection() { return true; },
  },
};
