// Every allocation through operator new in a test program that compiles
// allocation_count.cpp in is counted, so a test can check that a piece
// allocates nothing while it runs.
//
//   Allocations   how many have been made so far, on any thread
#pragma once

long Allocations();
