#include "video/renderer.h"

// Not emulated yet: lines arrive with the renderer.
void render_line() {}
