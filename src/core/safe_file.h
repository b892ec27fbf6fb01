// Opening and replacing the files the program keeps under fixed names in the
// working directory. Anyone can put something under such a name: a FIFO
// would block an ordinary open forever, a device would swallow the data.
//
//   FileNotRegular      the error for a name that exists but is not a regular file
//   OpenRegularFile     fopen that never blocks and opens regular files only
//   FileErrorText       a short reason for an error of these functions
//   ReportRefusedFile   the one line said when a name is refused
//   OpenDumpFile        opens a dump for writing, naming a refused name
//   SyncFile            flushes a stream through to the disk
//   ReplaceFileDurably  renames a complete file over another, durably
//
// Errors are errno values (on every system) or FileNotRegular.
#pragma once

#include <cstdio>

inline constexpr int FileNotRegular = -1;

// mode is "rb", "wb" or "w". Writing creates the file or empties it; a name
// that is not a regular file is left as it is. Null with *error set on failure.
FILE* OpenRegularFile(const char* name, const char* mode, int* error);

const char* FileErrorText(int error);

// "<name> is not a regular file; left alone" on standard error.
void ReportRefusedFile(const char* name);

// "wb". A dump that cannot be created is skipped without a word; only a name
// taken by something other than a regular file is reported.
FILE* OpenDumpFile(const char* name);

// 0, or the error. The stream stays open.
int SyncFile(FILE* file);

// Moves `from` over `to` in one step and makes the new name last through a
// power cut. 0, or the error (then `to` is as it was).
int ReplaceFileDurably(const char* from, const char* to);
