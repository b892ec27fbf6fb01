// How the desktop's file chooser is told what the program asks of it.
//
//   ChooserPatterns        a filter's "*.pce;*.rom" as file-chooser patterns
//   FolderHolds            whether a folder has a file those patterns match
//   WithDefaultExtension   the chosen path, with the default extension where it means one
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::sdl {

// One pattern per ';'-separated entry, matching letters of either case as the
// original platform's file names do; "*.*" (every file there) becomes "*".
std::vector<std::string> ChooserPatterns(std::string_view patterns);

// Hidden names (starting with '.') do not count, as the chooser hides them.
bool FolderHolds(const char* folder, std::string_view patterns);

// A name typed without an extension means the default one, as the original
// dialog reads it, unless a file of exactly that name exists.
std::string WithDefaultExtension(const std::string& path, std::string_view extension);

}  // namespace platform::sdl
