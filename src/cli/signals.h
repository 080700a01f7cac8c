// How the process answers the signals that a failing file system sends,
// so that they end the run with a message and status 1, never in a crash,
// and those that interrupt it, so that they leave no half-written file.

#ifndef CLI_SIGNALS_H_
#define CLI_SIGNALS_H_

// Ignores SIGXFSZ: past a file size limit the image write fails with an
// error, which is reported and cleaned up, instead of killing the run.
// Catches SIGBUS: a page of a mapped capture that can no longer be read
// after loading (the file was cut short, or the disk failed) ends the run
// with "Input file could not be read any more; no image was written." and
// status 1. Captures are only read before the image is written, so no
// image has been touched then.
// Catches SIGINT, SIGTERM and SIGHUP (unless started ignoring them): the
// temporary file an image is being written to is removed, and the process
// then ends by the signal as it would have otherwise.
void installSignalHandling();

#endif  // CLI_SIGNALS_H_
