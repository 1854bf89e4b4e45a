// The build generates the page side of the bridge from bridge.js; the fuzz targets do not
// run it, so a small function text of the same shape stands in.
namespace velto::bridge {
extern const char kBridgeScript[];
const char kBridgeScript[] = "(function (token, endpoint) {})";
}  // namespace velto::bridge
