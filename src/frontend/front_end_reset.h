// The front end as the program found it at start-up, for a process that runs
// it more than once (the tests, one case after another).
//
//   ResetFrontEnd   closes the sound stream, releases the presentation objects
//                   and the display, closes the debug log and returns every
//                   front-end record to its program-start value
#pragma once

// Call it while the platform still holds the objects the front end refers to.
void ResetFrontEnd();
