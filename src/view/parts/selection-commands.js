// What the paragraph, list and table toolbars share: a press on a format button
// runs one editing command on the current selection, and the changed markup goes
// back into the record.
import { selectionText, runEditingCommand, askForLink, markNewLink, linkAtSelection, removeLink } from '../lib/editing.js';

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
      if (command === 'createLink') {
        this.link();
        return;
      }
      if (!this.isSelected()) return;
      const target = this.target();
      if (!target) return;
      runEditingCommand(command, value);
      this.finish(command, target);
    },
    // A link around the selection (or the caret) is changed: the prompt shows its
    // address, a new one replaces it and an empty answer takes the link away.
    // Otherwise the selected text becomes a new link.
    link() {
      const target = this.target();
      if (!target) return;
      const existing = linkAtSelection(target);
      if (!existing && !this.isSelected()) return;
      const address = askForLink(existing ? existing.getAttribute('href') || '' : null);
      if (address === null) return;
      if (!existing) {
        runEditingCommand('createLink', address);
        markNewLink(target, address);
      } else if (address === '') {
        removeLink(existing);
      } else {
        existing.setAttribute('href', address);
        existing.target = '_blank';
      }
      this.finish('createLink', target);
    },
    finish(command, target) {
      this.setContent(target);
      if (this.clearsSelection(command)) document.getSelection().removeAllRanges();
    },
    clearsSelection() { return true; },
  },
};
