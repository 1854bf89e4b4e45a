// Bench-only (the VELTO_BENCH_TRANSFER build, never the normal or automation one): a
// script-message handler that measures what the engine itself costs to move a large
// payload between page and program, with no work of the program's around it. The
// bench compares the program's own file operations with it.
#pragma once

#include <webkit/webkit.h>

namespace velto::platform::gtk {

// Registers the handler "veltoBenchTransfer" on `content`. Its messages, each answered:
//   { op: "hold", path }  reads the file, makes its base64 text with the program's own
//                         encoder and keeps it; answers { bytes, base64Ms }
//   { op: "bytes" }       answers the kept base64 text, made into a page string the way
//                         the file channel makes its answers, and nothing else
//   { op: "text", text }  takes a string from the page and answers nothing
void register_bench_transfer(WebKitUserContentManager* content);

}  // namespace velto::platform::gtk
