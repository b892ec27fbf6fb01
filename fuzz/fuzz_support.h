// What the fuzz targets share.
//
//   EnterScratchDirectory   a fresh working directory in memory, for the
//                           files the program writes by fixed names
//   Check                   stops the run (a crash libFuzzer keeps) when a
//                           promised property does not hold
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

void EnterScratchDirectory();

void Check(bool holds, const char* what);

std::string WholeFile(const char* name);
