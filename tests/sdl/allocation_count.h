// Every allocation through operator new in this test program is counted, so
// a test can check that a piece allocates nothing while it runs.
//
//   Allocations   how many have been made so far, on any thread
#pragma once

long Allocations();
