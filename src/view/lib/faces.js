// Button faces: our own drawings, as markup for the toolbars' buttons.
export const FACES = {
  bold: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path fill-rule="evenodd" d="M7 4h6.2a4.2 4.2 0 0 1 3.1 7.1A4.5 4.5 0 0 1 14 20H7zm3.2 2.9v3.9H13a1.95 1.95 0 0 0 0-3.9zm0 6.6v3.6h3.5a1.8 1.8 0 0 0 0-3.6z"/></svg>',
  italic: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path d="M10 4h8v2.6h-2.8l-3.2 10.8H15V20H7v-2.6h2.8L13 6.6h-3z"/></svg>',
  underline: '<svg aria-hidden="true" focusable="false" viewBox="0 0 256 256" width="1em" height="1em" fill="white"><path d="M64 28h28v92a36 36 0 0 0 72 0V28h28v92a64 64 0 0 1-128 0z"/><path d="M44 206h168v26H44z"/></svg>',
  highlight: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="24" height="24" fill="white"><path d="M15.2 2.6l6.2 6.2-8.1 8.1-6.2-6.2z"/><path d="M6.3 11.5l6.2 6.2-2.3 1.1H7.6l-2.4-2.4v-2.6z"/><path d="M4.4 16.9l2.7 2.7H2.6z"/><path d="M2 21.2h20V23H2z"/></svg>',
  link: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="24" height="24" fill="white"><path fill-rule="evenodd" d="M5.5 7h4a5 5 0 0 1 0 10h-4a5 5 0 0 1 0-10zm0 2.2a2.8 2.8 0 0 0 0 5.6h4a2.8 2.8 0 0 0 0-5.6z"/><path d="M8.5 10.9h6.5v2.2H8.5z"/><path d="M18.4 6.5h2.2v3.3h3.1V12h-3.1v3.3h-2.2V12h-3.2V9.8h3.2z"/></svg>',
  strike: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path d="M7 3.5h10.5V6H9.6v4.5H7z"/><path d="M3.5 10.8h17v2.2h-17z"/><path d="M14.4 13.3H17v7.2H6.5V18h7.9z"/></svg>',
  picture: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path d="M2 6h11.5v2H4v11h16v-7h2v9H2z"/><path d="M5.5 17.5l4-5.2 2.9 3.4 2.1-2.4 3.6 4.2z"/><path d="M18.5 1.5l4 4.2h-2.9V10h-2.2V5.7h-2.9z"/></svg>',
  // A list of two items with a minus badge where the third would be.
  removeItem: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><circle cx="3.5" cy="4.5" r="1.8"/><path d="M7.5 3.5h14v2h-14z"/><circle cx="3.5" cy="10.5" r="1.8"/><path d="M7.5 9.5h14v2h-14z"/><path fill-rule="evenodd" d="M16 13.5a5 5 0 1 1 0 10 5 5 0 0 1 0-10zm-3 4.1v1.8h6v-1.8z"/></svg>',
  // A table's top rows with a minus badge where the last row would be.
  removeRow: '<svg aria-hidden="true" focusable="false" viewBox="0 0 24 24" width="1em" height="1em" fill="white"><path fill-rule="evenodd" d="M1 2h22v10.5h-2V9.2H3V15h7.5v2H1zm2 2v3.2h5.2V4zm7.2 0v3.2h3.6V4zm5.6 0v3.2H21V4z"/><path fill-rule="evenodd" d="M16 13.5a5 5 0 1 1 0 10 5 5 0 0 1 0-10zm-3 4.1v1.8h6v-1.8z"/></svg>',
  up: '<svg aria-hidden="true" focusable="false" viewBox="0 0 12 7" width="12" height="7" fill="#fff"><path d="M6 0l6 5.6L10.5 7 6 2.8 1.5 7 0 5.6z"/></svg>',
  down: '<svg aria-hidden="true" focusable="false" viewBox="0 0 12 7" width="12" height="7" fill="#fff"><path d="M6 7L0 1.4 1.5 0 6 4.2 10.5 0 12 1.4z"/></svg>',
  bin: '<svg aria-hidden="true" focusable="false" viewBox="0 0 101 99" width="101" height="99" fill="#fff"><path d="M39 3h23v9h29v11H10V12h29z"/><path fill-rule="evenodd" d="M16 28h69l-7 68H23zm19 12v44h8V40zm23 0v44h8V40z"/></svg>',
};
