// The block picker at the caret: "/" in an empty paragraph opens it, what follows
// the "/" filters it, the arrows choose and Enter turns the paragraph into the chosen
// type (one step of the history). Escape, or a paragraph that no longer starts with
// "/", closes it.
import { pickerGroups } from '../blocks/registry.js';
import { store } from '../store/article.js';
import { placeIn, editableOf } from './caret.js';

import './slash-menu.css';

let open = null;

function entries() {
  return pickerGroups.flatMap((group) => group.types);
}

function close() {
  if (!open) return;
  open.el.removeEventListener('keydown', open.onKey, true);
  open.el.removeEventListener('input', open.onInput);
  open.el.removeEventListener('blur', open.onBlur);
  open.menu.remove();
  open = null;
}

function render() {
  const { menu, filter, active } = open;
  const shown = entries().filter((entry) => entry.picker.label.toLowerCase().startsWith(filter.toLowerCase()));
  open.shown = shown;
  open.active = Math.min(active, Math.max(shown.length - 1, 0));
  menu.replaceChildren(...shown.map((entry, i) => {
    const option = document.createElement('div');
    option.setAttribute('role', 'option');
    option.id = `__slash_${entry.type}`;
    option.textContent = entry.picker.label;
    option.className = i === open.active ? '__slash_option __slash_active' : '__slash_option';
    option.setAttribute('aria-selected', i === open.active ? 'true' : 'false');
    option.addEventListener('mousedown', (e) => { e.preventDefault(); choose(entry); });
    return option;
  }));
  if (!shown.length) {
    const none = document.createElement('div');
    none.className = '__slash_none';
    none.textContent = 'No block type matches';
    menu.appendChild(none);
  }
}

async function choose(entry) {
  const { record } = open;
  close();
  const fields = entry.type === 'heading' ? {} : {};
  const next = store.convertBlock(record, entry.type, fields);
  if (!next) return;
  await Promise.resolve();
  await new Promise((r) => requestAnimationFrame(r));
  store.select(next);
  const el = editableOf(next);
  if (el) placeIn(el, 'all');
}

export function openSlashMenu(record, el) {
  close();
  const menu = document.createElement('div');
  menu.className = '__slash_menu';
  menu.setAttribute('role', 'listbox');
  menu.setAttribute('aria-label', 'Block types');
  const box = el.getBoundingClientRect();
  menu.style.left = `${Math.max(8, Math.min(box.left, window.innerWidth - 240))}px`;
  const below = box.bottom + 4;
  menu.style.top = `${below + 260 > window.innerHeight ? Math.max(8, box.top - 264) : below}px`;
  document.body.appendChild(menu);
  open = { record, el, menu, filter: '', active: 0, shown: [] };
  open.onKey = (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      e.stopImmediatePropagation();
      const n = open.shown.length || 1;
      open.active = (open.active + (e.key === 'ArrowDown' ? 1 : n - 1)) % n;
      render();
    } else if (e.key === 'Enter') {
      e.preventDefault();
      e.stopImmediatePropagation();
      const entry = open.shown[open.active];
      if (entry) choose(entry); else close();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
    }
  };
  open.onInput = () => {
    const text = el.textContent;
    if (!text.startsWith('/')) { close(); return; }
    open.filter = text.slice(1);
    render();
  };
  open.onBlur = () => close();
  el.addEventListener('keydown', open.onKey, true);
  el.addEventListener('input', open.onInput);
  el.addEventListener('blur', open.onBlur);
  render();
}
