// Draws the picture line by line into the frame buffer.
//
//   render_line   draws the current line, advances the line counter, presents
//                 the frame after the last line
#pragma once

void render_line();
