#include "flux2vrx/flux_conversion.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/path_checks.h"
#include "base/processors.h"
#include "base/reader_messages.h"
#include "base/tool_messages.h"
#include "capture/vrx_file.h"
#include "flux/flux_source.h"
#include "flux/kryoflux_set.h"
#include "flux/vrx_from_timeline.h"
#include "flux2vrx/background_job.h"
#include "flux2vrx/side_queue.h"
#include "output/replacing_file.h"

namespace brantor_tools {
namespace {

// A VRX record numbers its track in one byte.
constexpr uint32_t kMostTracks = 256;
// Threads that read sides, at most. The one thread that writes sets the
// pace: an HD disk's SCP file to tmpfs took 67 ms on four threads, 74 on
// two, 77 on eight and 101 on fifteen of an AMD EPYC's, the extra readers
// only contending for the memory they fault in.
constexpr size_t kMostThreads = 4;

struct Tally {
  uint32_t written = 0;
  uint32_t leftOut = 0;
  uint32_t passedOver = 0;  // odd cylinders under a double step
  uint64_t split = 0;
  uint64_t pushed = 0;
};

std::string sideName(const FluxSide& side) {
  return "cylinder " + std::to_string(side.cylinder) + " side " + std::to_string(side.head);
}

void leaveOut(const FluxSide& side, const std::string& why, Tally& tally) {
  ToolLine() << sideName(side) << " left out: " << why;
  ++tally.leftOut;
}

// The record's header and its intervals go out together, the intervals,
// most of the record, from where they are rather than copied.
bool writeRecord(const VrxRecord& record, ReplacingFile& out) {
  VrxRecord header;
  header.sampleRate = record.sampleRate;
  header.track = record.track;
  header.side = record.side;
  header.flux.revolutionLengths = record.flux.revolutionLengths;
  header.flux.tailLength = record.flux.tailLength;
  const std::vector<uint8_t> head = encodeVrxRecord(header);
  return out.write(head, record.flux.intervals) ||
         systemFailure("cannot write", out.path(), out.error());
}

// One side on its way through: read onto the VRX clock, then written.
struct SideWork {
  size_t index = 0;
  uint32_t track = 0;
  bool passedOver = false;
  std::string leftOut;  // why the side is left out, when it is
  // What reading it printed, held back until the side before it is done,
  // so that the messages come side by side, in order, whatever the timing.
  std::string readMessages;
  VrxSide side;
};

// Sides are read on as many threads as the process has processors (see
// run()), each taking the next side to read when it is free, and written on
// this one in their order: only this thread prints
// or writes, so the output is the same as if each were done alone.
class Converter {
 public:
  Converter(const Flux2VrxOptions& options, const FluxSource& source, ReplacingFile& out)
      : options_(options), source_(source), out_(out) {}

  // False when the output could not be written.
  bool run();
  const Tally& tally() const { return tally_; }

 private:
  void read(size_t index, SideWork& work) const;
  bool finish(SideWork& work);

  const Flux2VrxOptions& options_;
  const FluxSource& source_;
  ReplacingFile& out_;
  Tally tally_;
};

void Converter::read(size_t index, SideWork& work) const {
  const FluxSide& side = source_.sides()[index];
  work.index = index;
  work.passedOver = options_.doubleStep && side.cylinder % 2 != 0;
  work.track = options_.doubleStep ? side.cylinder / 2 : side.cylinder;
  work.leftOut.clear();
  work.readMessages.clear();
  work.side.converted = false;
  if (work.passedOver) return;
  if (work.track >= kMostTracks) {
    work.leftOut = "a VRX record numbers tracks up to 255";
    return;
  }
  std::ostringstream messages;
  bool read = false;
  {
    const ReaderMessagesTo held(messages);
    read = source_.readSideAsVrx(index, options_.sampleRate, work.side);
  }
  work.readMessages = messages.str();
  if (!read) work.leftOut = "its flux could not be read (see above)";
}

bool Converter::finish(SideWork& work) {
  const FluxSide& side = source_.sides()[work.index];
  std::cerr << work.readMessages;
  if (work.passedOver) {
    ++tally_.passedOver;
    return true;
  }
  if (!work.leftOut.empty()) {
    leaveOut(side, work.leftOut, tally_);
    return true;
  }
  if (!work.side.converted) {
    leaveOut(side, work.side.why, tally_);
    return true;
  }
  VrxRecord& record = work.side.record;
  const VrxFit& fit = work.side.fit;
  record.track = static_cast<uint8_t>(work.track);
  record.side = static_cast<uint8_t>(side.head);
  if (fit.revolutionsLeftOut > 0)
    ToolLine() << sideName(side) << ": " << fit.revolutionsLeftOut
              << " revolution(s) past the 255 a record holds left out";
  tally_.split += fit.splitIntervals;
  tally_.pushed += fit.pushedTransitions;
  if (!writeRecord(record, out_)) return false;
  ++tally_.written;
  return true;
}

bool Converter::run() {
  // One thread a processor the process may use: the reads of a side are
  // its own work, and only writing is done in order, here. A side waiting
  // to be written holds a slot, so that a slow write bounds the memory
  // held; two slots a thread keep every reader busy while one is written.
  const size_t sides = source_.sides().size();
  const size_t threads = std::max<size_t>(1, std::min({processorsToUse(), kMostThreads, sides}));
  const size_t slots = 2 * threads;
  std::vector<SideWork> works(slots);
  SideQueue queue(sides, slots);
  const auto readSides = [this, &queue, &works, slots] {
    try {
      while (const std::optional<size_t> side = queue.toRead()) {
        read(*side, works[*side % slots]);
        queue.read(*side);
      }
    } catch (...) {
      queue.stop();  // this thread's side will not come: this one ends
      throw;         // and the job's wait() says why
    }
  };
  // After the works and the queue, so that they are gone, their jobs
  // waited for, before those are.
  std::vector<std::unique_ptr<BackgroundJob>> others;
  for (size_t t = 1; t < threads; ++t) {
    others.push_back(std::make_unique<BackgroundJob>());
    others.back()->start(readSides);
  }
  // However this thread leaves, the others stop taking sides first, so
  // that waiting for them ends.
  struct StopOnLeaving {
    SideQueue& queue;
    ~StopOnLeaving() { queue.stop(); }
  } stopOnLeaving{queue};
  for (;;) {
    const SideQueue::Step step = queue.next();
    if (step.kind == SideQueue::Step::kEnd) break;
    SideWork& work = works[step.side % slots];
    if (step.kind == SideQueue::Step::kRead) {
      read(step.side, work);
      queue.read(step.side);
      continue;
    }
    const bool written = finish(work);
    queue.written();
    if (!written) return false;
  }
  queue.stop();
  for (const std::unique_ptr<BackgroundJob>& other : others) other->wait();
  return true;
}

void report(const Flux2VrxOptions& options, const FluxSource& source, const Tally& t) {
  std::cout << "flux2vrx: " << t.written << " track side(s) from " << source.name() << " at "
            << options.sampleRate << " Hz -> " << options.outputPath << "\n";
  std::cout << "flux2vrx: " << t.split << " interval(s) longer than 255 ticks split\n";
  if (t.pushed > 0)
    std::cout << "flux2vrx: " << t.pushed
              << " transition(s) on the tick of the one before moved a tick later\n";
  if (t.passedOver > 0)
    std::cout << "flux2vrx: " << t.passedOver << " odd cylinder side(s) passed over (--double-step)\n";
  if (t.leftOut > 0)
    ToolLine() << t.leftOut << " side(s) left out";
}

// An SCP file holds a whole disk: a second input beside it is a mistake
// worth its own message, not "not a capture".
bool moreThanOneScp(const std::vector<std::string>& inputs) {
  if (inputs.size() < 2 || classifyFluxInputs(inputs) != FluxInputKind::kOther) return false;
  for (const std::string& input : inputs) {
    if (classifyFluxInputs({input}) != FluxInputKind::kScp) continue;
    toolMessage("an SCP file holds a whole disk: give " + input +
                " alone, not with other inputs beside it");
    return true;
  }
  return false;
}

}  // namespace

int convertFlux(const Flux2VrxOptions& options) {
  if (!inputsCanBeOpened(options.inputs) ||
      !outputsCanBeWritten(options.inputs, {options.outputPath}, isKryoFluxStreamName) || moreThanOneScp(options.inputs))
    return 2;
  const FluxInputKind kind = classifyFluxInputs(options.inputs);
  if (kind != FluxInputKind::kScp && kind != FluxInputKind::kKryoFlux) {
    ToolLine() << options.inputs.front()
              << " is neither an SCP file nor a KryoFlux stream set";
    return 2;
  }
  // Every side is read once, so the file's own checks are made on the way.
  const std::unique_ptr<FluxSource> source = openFluxSource(options.inputs, FluxReading::kEverySide);
  if (!source) return 2;
  if (source->sides().empty()) {
    ToolLine() << source->name() << " holds no track side";
    return 2;
  }
  ReplacingFile out;
  if (!out.open(options.outputPath)) {
    systemFailure("cannot write", options.outputPath, out.error());
    return 2;
  }
  Converter converter(options, *source, out);
  if (!converter.run()) return 2;
  source->allSidesRead();
  const Tally& tally = converter.tally();
  if (tally.written == 0) {
    // Nothing written, so no line on standard output says otherwise.
    toolMessage("no side could be converted; nothing written");
    return 2;
  }
  if (!out.commit()) {
    systemFailure("cannot write", options.outputPath, out.error());
    return 2;
  }
  report(options, *source, tally);
  return tally.leftOut > 0 ? 1 : 0;
}

}  // namespace brantor_tools
