// The files of a run in the current directory: the backup RAM page (bank
// 0xF7) kept in "bram.bin" between runs, and the dumps written at exit.
//
//   LoadBackupRam     reads "bram.bin" into the console's page and formats it when needed
//   SaveMemoryDumps   writes "bram.bin" (safely replaced) and "ram.bin"
//   video_dump        writes "vram.bin" and "vregs.bin"
#pragma once

struct Console;

void LoadBackupRam(Console& con);
// False when "bram.bin" could not be saved; that is said on standard error
// and in a message box. A dump that cannot be written is skipped.
bool SaveMemoryDumps(Console& con);
void video_dump(const Console& con);
