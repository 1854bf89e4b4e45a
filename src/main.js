// The root script, loaded as a module before everything else. The editor does all
// of its work in the view and model scripts that index.html loads after it, so this
// script has nothing to do; it stays as the place for start-up work that is not the
// editor's own.
export {};
