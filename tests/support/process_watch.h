// Watching and steering a converter started in the background: feeding a FIFO
// it reads, waiting for a state of the process or of a file, collecting it
// without ever hanging the test.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "support/run_binary.h"

// Opens the FIFO's writing end once the converter has begun to open it for
// reading; -1 when it never does.
int openWhenReaderWaits(const std::string& fifo);

// Writes every byte to `fd`; false when the writing stops short.
bool writeAll(int fd, const std::string& bytes);

// The state letter of /proc/PID/stat ('S' sleeping, 'T' stopped, 'Z' ended
// but not yet collected), or '?'.
char processState(pid_t pid);

// True once `condition` holds, false when it did not within ten seconds.
bool waitUntil(const std::function<bool()>& condition);

// True once the converter sleeps with every byte of the FIFO taken: it waits
// in its read for more.
bool waitUntilBlockedOnRead(pid_t pid, int writer);

// Collects the result; a converter that has not ended within ten seconds is a
// test failure and is killed.
RunResult finishWithin(RunningConverter& running);
