// The smallest Windows program: it only gives the resource script a program file to
// be linked into, so that the resources can be read back the way Windows finds them.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
