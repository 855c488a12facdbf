// The BT server outlives the player that started it and ends when its user's session ends
// (SIGHUP, SIGTERM) or someone stops it (SIGINT, SIGTERM). Ended by the signal itself, it
// would leave its shared memory segments behind: nothing removes a segment but its last
// user, and a new key file that gets the old file's inode meets the old segment's key.
#pragma once

// Makes SIGTERM, SIGINT and SIGHUP quit the application's event loop, so that the routine
// returns and its segments are removed on the way out; a second one ends the process at once.
// A signal that the process was started with ignored stays ignored. Call once, with the application
// made.
void QuitEventLoopOnEndSignals();
