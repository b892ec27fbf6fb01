// The backup RAM page (bank 0xF7) kept in "bram.bin" between runs, and the
// dumps written at exit.
//
//   LoadBackupRam     reads "bram.bin" into the page and formats it when needed
//   SaveMemoryDumps   writes "bram.bin" (safely replaced) and "ram.bin"
#pragma once

void LoadBackupRam();
void SaveMemoryDumps();
