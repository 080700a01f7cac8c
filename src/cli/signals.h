// How the process answers the signals that a failing file system sends,
// so that they end the run with a message and status 1, never in a crash.

#ifndef CLI_SIGNALS_H_
#define CLI_SIGNALS_H_

// Ignores SIGXFSZ: past a file size limit the image write fails with an
// error, which is reported and cleaned up, instead of killing the run.
// Catches SIGBUS: a page of a mapped capture that can no longer be read
// after loading (the file was cut short, or the disk failed) ends the run
// with "Input file could not be read any more; no image was written." and
// status 1. Captures are only read before the image is written, so no
// image has been touched then.
void installSignalHandling();

#endif  // CLI_SIGNALS_H_
