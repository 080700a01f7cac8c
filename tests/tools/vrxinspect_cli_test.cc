// vrxinspect as a user runs it: the window it recommends against the one
// that matches the synthesized speed, in brantor itself; its report; and its
// histogram as a real SVG renderer draws it.
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "capture/capture_survey.h"
#include "capture/window_choice.h"
#include "sectors/layout.h"
#include "synth/prng.h"
#include "capture/vrx_file.h"
#include "picture_probe.h"
#include "support/process.h"
#include "test_support.h"

namespace brantor_tools {
namespace {

using tool_tests::Command;
using tool_tests::RunResult;
using tool_tests::ScratchDir;

// vrxinspect with `words`, each one word as given.
RunResult inspect(const std::vector<std::string>& words) {
  return Command(VRXINSPECT_BIN).args(words).run();
}

// vrxsynth with option text, writing DIR/NAME.
RunResult synth(const ScratchDir& dir, const std::string& options, const std::string& name) {
  return Command(VRXSYNTH_BIN).options(options + " -o").arg(dir.path(name)).run();
}

// A side of random intervals of any length, as an erased or never
// formatted track gives.
std::vector<uint8_t> noiseRecord(uint32_t sampleRate, uint8_t track, uint32_t intervals,
                                 uint64_t seed) {
  VrxRecord noise;
  noise.sampleRate = sampleRate;
  noise.track = track;
  noise.flux.revolutionLengths = {intervals};
  Prng random(seed);
  for (uint32_t i = 0; i < intervals; ++i)
    noise.flux.intervals.push_back(static_cast<uint8_t>(1 + random.uniform() * 255));
  return encodeVrxRecord(noise);
}

// Sectors brantor brings back intact with this window ("" for its default).
int sectorsBack(const ScratchDir& dir, const std::string& layout, const std::string& window) {
  const std::string w = window.empty() ? "" : "-w " + window;
  const RunResult b =
      Command(BRANTOR_BIN).options(w + " -O").arg(dir.path("disk.udi")).arg(dir.path("disk.vrx")).run();
  if (b.status != 0) return 0;  // e.g. every side decodes to too many bytes
  const RunResult c = Command(UDIINSPECT_BIN)
                          .options("--summary --layout " + layout + " --compare")
                          .arg(dir.path("disk.img"))
                          .arg(dir.path("disk.udi"))
                          .run();
  const size_t at = c.out.find("compare: ");
  return at == std::string::npos ? -1 : std::atoi(c.out.c_str() + at + 9);
}

std::string exactWindow(double seconds) {
  std::ostringstream s;
  s.precision(12);
  s << seconds;
  return s.str();
}

struct SpeedCase {
  const char* layout;
  double speedPercent;
};

// Sweeps the speed error a drive may show, and a little past what the
// fixed 2 us or 1 us window takes.
TEST(VrxInspectCli, RecommendedWindowBringsBackEverySectorAtAnySpeed) {
  std::vector<SpeedCase> cases;
  for (const char* layout : {"3x2x9x512", "3x2x18x512hd"})
    for (double speed : {-15.0, -12.0, -10.0, -5.0, 0.0, 5.0, 10.0, 12.0, 15.0})
      cases.push_back({layout, speed});
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " at " + std::to_string(c.speedPercent) + "%");
    Layout l;
    ASSERT_TRUE(parseLayout(c.layout, l));
    ScratchDir dir;
    const std::string jitter = l.highDensity ? "20" : "40";
    const RunResult s = Command(VRXSYNTH_BIN)
                            .options(std::string("--layout ") + c.layout +
                                     " --rate 25M --wow 0.5 --jitter " + jitter + " --speed " +
                                     std::to_string(c.speedPercent) + " --write-image")
                            .arg(dir.path("disk.img"))
                            .arg("-o")
                            .arg(dir.path("disk.vrx"))
                            .run();
    ASSERT_EQ(s.status, 0) << s.err;
    const RunResult w = inspect({"--window", dir.path("disk.vrx")});
    ASSERT_EQ(w.status, 0) << w.err;
    ASSERT_TRUE(std::regex_match(w.out, std::regex("0\\.[0-9]+\n"))) << w.out;
    const std::string recommended = w.out.substr(0, w.out.size() - 1);
    const double matched = cellSeconds(l) / (1.0 + c.speedPercent / 100.0);
    EXPECT_NEAR(std::strtod(recommended.c_str(), nullptr) / matched, 1.0, 0.001) << recommended;

    const int all = static_cast<int>(l.tracks * l.sides * l.sectors);
    const int withRecommended = sectorsBack(dir, c.layout, recommended);
    const int withMatched = sectorsBack(dir, c.layout, exactWindow(matched));
    const int withDefault = sectorsBack(dir, c.layout, l.highDensity ? "0.000001" : "");
    EXPECT_EQ(withMatched, all);
    EXPECT_EQ(withRecommended, withMatched);
    EXPECT_GE(withRecommended, withDefault);
  }
}

// The window the interval peaks alone give, as the tools' library chooses
// it from the histograms of each side's first revolution.
std::string peaksWindowOf(const std::string& capture) {
  std::vector<uint8_t> file;
  std::vector<SideSurvey> all;
  std::vector<VrxRecordView> records;
  if (!readFile(capture, file) || !surveyCapture(file, all, &records)) return "";
  std::vector<SideSurvey> sides;
  for (VrxRecordView record : records) {
    if (record.revolutionLengths.empty()) continue;
    record.intervals = record.intervals.first(record.revolutionLengths.front());
    record.revolutionLengths.resize(1);
    record.tailLength = 0;
    sides.push_back(surveySide(record));
  }
  return chooseWindow(sides).text;
}

struct NoisyCase {
  const char* name;
  const char* synth;    // flux options for a 4 x 2 x 18 x 512 HD disk
  const char* verdict;  // the end of the report's line on the sectors read; null: no such line
  bool usualAdvised;    // the usual 1 us rather than the peaks' window
};

// High-density captures a few percent fast. Where the peaks are noisy the
// window that lines them up can read fewer sectors than the usual 1 us: the
// advice must then be 1 us, with the counts that show why. Where both read
// as many, or the peaks are clean, the advice stays the peaks' window; on
// clean peaks nothing is decoded, so the report has no line on it.
TEST(VrxInspectCli, NoisyPeaksAreJudgedByTheSectorsEachWindowReads) {
  const std::string layout = "4x2x18x512hd";
  const NoisyCase cases[] = {
      {"noisy, the peaks' window reads fewer", "--jitter 80 --speed 3 --wow 5 --revs 5",
       "the usual window reads more, and is advised.\n", true},
      {"noisy, both read every sector", "--jitter 40 --speed 2 --wow 5 --revs 2",
       "the usual window is as good.\n", false},
      {"clean", "--jitter 30 --speed 2 --revs 2", nullptr, false},
  };
  const std::regex counts("read ([0-9]+) good sectors at\n  [0-9.]+ us and ([0-9]+) at the usual 1 us; ");
  for (const NoisyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const RunResult s = Command(VRXSYNTH_BIN)
                            .options("--layout " + layout + " --rate 25M " + c.synth +
                                     " --write-image")
                            .arg(dir.path("disk.img"))
                            .arg("-o")
                            .arg(dir.path("disk.vrx"))
                            .run();
    ASSERT_EQ(s.status, 0) << s.err;
    const std::string peaks = peaksWindowOf(dir.path("disk.vrx"));
    ASSERT_NE(peaks, "");
    ASSERT_NE(peaks, "0.000001");

    const RunResult w = inspect({"--window", dir.path("disk.vrx")});
    ASSERT_EQ(w.status, 0) << w.err;
    const std::string advised = c.usualAdvised ? "0.000001" : peaks;
    EXPECT_EQ(w.out, advised + "\n");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--summary", dir.path("disk.vrx")},
          std::vector<std::string>{dir.path("disk.vrx")}}) {
      const RunResult r = inspect(words);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("window: " + advised + " s ("), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("convert with: brantor -w " + advised + " -O disk.udi "),
                std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("judged by the sectors read") != std::string::npos, c.verdict != nullptr)
          << r.out;
    }

    const int atAdvised = sectorsBack(dir, layout, advised);
    const int atUsual = sectorsBack(dir, layout, "0.000001");
    EXPECT_GE(atAdvised, atUsual);
    if (c.verdict == nullptr) continue;
    const RunResult r = inspect({"--summary", dir.path("disk.vrx")});
    EXPECT_NE(r.out.find(c.verdict), std::string::npos) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, counts)) << r.out;
    // Every side is judged on revolution 1, as brantor reads it: the
    // report's counts are brantor's own.
    const int atPeaks = sectorsBack(dir, layout, peaks);
    EXPECT_EQ(std::stoi(m[1]), atPeaks);
    EXPECT_EQ(std::stoi(m[2]), atUsual);
    if (c.usualAdvised) EXPECT_LT(atPeaks, atUsual);  // the peaks alone would advise worse
    else EXPECT_EQ(atPeaks, atUsual);
  }
}

// The flux of an SCP file's sides is read again to judge its window.
TEST(VrxInspectCli, NoisyScpFileIsJudgedBySectorsReadToo) {
  ScratchDir dir;
  ASSERT_EQ(synth(dir, "--layout 4x2x18x512hd --jitter 80 --speed 3 --wow 5 --revs 5", "disk.scp")
                .status,
            0);
  const RunResult w = inspect({"--window", dir.path("disk.scp")});
  EXPECT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(w.out, "0.000001\n");
  const RunResult r = inspect({"--summary", dir.path("disk.scp")});
  EXPECT_NE(r.out.find("the usual window reads more, and is advised.\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("then brantor -w 0.000001 -O disk.udi disk.vrx"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(VrxInspectCli, WindowWorksInACommandSubstitution) {
  ScratchDir dir;
  ASSERT_EQ(synth(dir, "--layout 2x2x18x512hd --rate 25M --speed -8 --jitter 20", "cap.vrx").status,
            0);
  // Without a window brantor would read this high-density disk with 2 us.
  // The one test that needs a shell: the paths go to it as arguments.
  const RunResult r =
      Command("/bin/sh")
          .arg("-c")
          .arg("cd \"$1\" && \"$2\" -w \"$(\"$3\" --window cap.vrx)\" -O disk.udi cap.vrx")
          .arg("sh")
          .arg(dir.path("."))
          .arg(BRANTOR_BIN)
          .arg(VRXINSPECT_BIN)
          .run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "UDI: Image saved, 2 track(s), 2 side(s).\n");
  EXPECT_EQ(r.err, "");  // not one analyser line
}

// A capture at 8 % fast with one side from a slower capture and one side of
// noise in place of the ones it had: a later record replaces an earlier one.
std::string mixedCapture(const ScratchDir& dir) {
  EXPECT_EQ(synth(dir, "--layout 4x2x9x512 --rate 25M --speed 8 --jitter 40", "fast.vrx").status, 0);
  EXPECT_EQ(synth(dir, "--layout 3x2x9x512 --rate 25M --speed -4 --jitter 40", "slow.vrx").status, 0);
  std::vector<uint8_t> fast, slow;
  std::vector<VrxRecord> slowRecords;
  EXPECT_TRUE(readFile(dir.path("fast.vrx"), fast));
  EXPECT_TRUE(readFile(dir.path("slow.vrx"), slow));
  EXPECT_TRUE(parseVrx(slow, slowRecords));
  const std::vector<uint8_t> slowSide = encodeVrxRecord(slowRecords.at(5));  // track 2 side 1
  fast.insert(fast.end(), slowSide.begin(), slowSide.end());
  const std::vector<uint8_t> noiseSide = noiseRecord(25'000'000, 3, 40'000, 9);
  fast.insert(fast.end(), noiseSide.begin(), noiseSide.end());
  EXPECT_TRUE(writeFile(dir.path("mixed.vrx"), fast));
  return dir.path("mixed.vrx");
}

TEST(VrxInspectCli, ReportNamesTheSidesThatDiffer) {
  ScratchDir dir;
  const std::string capture = mixedCapture(dir);
  const RunResult r = inspect({capture});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {
      "track 0 side 0: 25000000 Hz, 2 revolution(s), ",
      "  revolution 2: 185.185 ms, 324.00 rpm, +8.00% against 300 rpm\n",
      "  peaks: 3.704 us (2 cells, ",
      "  cell 1.8519 us, DD; ",
      "track 3 side 0: 25000000 Hz, 1 revolution(s), 40000 intervals\n",
      "summary: 8 track side(s) of ",
      "window: 0.0000018519 s (1.8519 us, DD)\n",
      "differing sides: 2\n"
      "  track 2 side 1: cell 2.0833 us, 12.5% longer than the window",
      "of its intervals are misread; its own window is -w 0.0000020833\n"
      "  track 3 side 0: no MFM peaks (unformatted, erased or noise)\n",
      "    brantor -w 0.0000020833 -O disk-2.udi " + capture + "\n"
      "    udi2img -o disk.img disk.udi disk-2.udi\n",
  };
  for (const std::string& line : expected) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  const RunResult one = inspect({"--window", "--tracks", "2", "--side", "1", capture});
  EXPECT_EQ(one.out, "0.0000020833\n");
}

// The commands of a report, run as printed in a folder of their own: the
// whole capture at the window, and again at the differing side's own window,
// merged by udi2img, bring back every sector; the noise side is unformatted.
TEST(VrxInspectCli, TheReportsCommandsWorkAsPrinted) {
  ScratchDir dir;
  const RunResult r = inspect({"--summary", mixedCapture(dir)});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::vector<std::string>> commands;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) continue;
    std::string text = line.substr(at);
    if (text.rfind("convert with: ", 0) == 0) text.erase(0, 14);
    if (text.rfind("brantor ", 0) != 0 && text.rfind("udi2img ", 0) != 0) continue;
    std::vector<std::string> words = tool_tests::optionWords(text);
    words[0] = words[0] == "brantor" ? BRANTOR_BIN : UDI2IMG_BIN;
    commands.push_back(words);
  }
  ASSERT_EQ(commands.size(), 3u) << r.out;
  ProcessOptions inDir;
  inDir.workDir = dir.path(".");
  for (size_t i = 0; i + 1 < commands.size(); ++i) {
    const ProcessResult run = runProcess(commands[i], inDir);
    EXPECT_EQ(run.exitStatus, 0) << commands[i][1] << " " << commands[i][2] << ": " << run.err;
  }
  const ProcessResult merged = runProcess(commands.back(), inDir);
  // The noise side holds no mark: unformatted, but the image claims its places.
  EXPECT_EQ(merged.exitStatus, 1) << merged.err;
  EXPECT_NE(merged.out.find("track 3 side 0: unformatted, its 9 place(s) in the image filled with 00\n"
                            "udi2img: 63 sector(s) of 4 x 2 x 9 x 512 from sector 1: 54 good, "
                            "9 recovered from a later image, 0 bad, 0 missing; "
                            "1 track side(s) unformatted"),
            std::string::npos)
      << merged.out;
}

TEST(VrxInspectCli, FailuresAreStatusAndMessage) {
  ScratchDir dir;
  const std::string text = dir.writeFile("notes.txt", std::string("not a capture at all\n"));
  ASSERT_TRUE(writeFile(dir.path("noise.vrx"), noiseRecord(8'000'000, 0, 5'000, 4)));
  const std::string noisePath = dir.path("noise.vrx");
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* err;
  } cases[] = {
      {"not a capture", {text}, 2, "is not a capture brantor reads"},
      {"no such file", {dir.path("none.vrx")}, 2, "cannot open"},
      {"no side selected", {"--tracks", "7", noisePath}, 2, "matches --tracks and --side"},
      {"side 2", {"--side", "2", noisePath}, 2, "vrxinspect: --side 2: expected 0, 1 or both"},
      {"track 256", {"--tracks", "0,256", noisePath}, 2,
       "vrxinspect: --tracks 0,256: expected tracks and ranges from 0 to 255"},
      {"two captures", {noisePath, noisePath}, 2, "give one capture: a VRX or SCP file"},
      {"noise only", {"--window", noisePath}, 1, "no window"},
  };
  for (const auto& c : cases) {
    const RunResult r = inspect(c.args);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
    if (c.status == 1) {
      EXPECT_EQ(r.out, "") << c.what;  // nothing for a $(...) to pass on
    }
  }
}

double microsIn(const std::string& title) {
  const size_t at = title.find(" at ");
  return at == std::string::npos ? -1.0 : std::strtod(title.c_str() + at + 4, nullptr);
}

TEST(VrxInspectCli, HistogramShowsPeaksAndBothWindowsBoundaries) {
  ScratchDir dir;
  ASSERT_EQ(synth(dir, "--layout 2x2x9x512 --rate 25M --speed 10 --jitter 40", "cap.vrx").status, 0);
  const std::string svgPath = dir.path("h.svg");
  const RunResult r = inspect({"--summary", "--histogram", svgPath, dir.path("cap.vrx")});
  ASSERT_EQ(r.status, 0) << r.err;
  const tool_tests::SvgFile svg = tool_tests::readSvg(svgPath, dir);
  ASSERT_TRUE(svg.wellFormed) << svg.problem;
  const double cellUs = 2.0 / 1.1;
  for (int k = 2; k <= 4; ++k) {
    const auto peak = svg.byId.find("peak-" + std::to_string(k));
    ASSERT_NE(peak, svg.byId.end()) << k;
    EXPECT_NEAR(microsIn(peak->second.title), k * cellUs, 0.01 * k * cellUs) << peak->second.title;
  }
  // The axis runs from 0 at x = 80 to 5.5 cells of the longer window at 870.
  const auto x = [](double us) { return 80.0 + 790.0 * us / 11.0; };
  for (const char* at : {"1.5", "2.5", "3.5", "4.5"}) {
    ASSERT_TRUE(svg.byId.count(std::string("usual-") + at)) << at;
    ASSERT_TRUE(svg.byId.count(std::string("recommended-") + at)) << at;
    EXPECT_NEAR(svg.byId.at(std::string("usual-") + at).x1, x(std::stod(at) * 2.0), 0.5);
    EXPECT_NEAR(svg.byId.at(std::string("recommended-") + at).x1, x(std::stod(at) * cellUs), 0.5);
  }
  EXPECT_TRUE(svg.byId.count("x-label"));
  EXPECT_TRUE(svg.byId.count("y-label"));

  if (const std::string why = tool_tests::renderingUnavailable(); !why.empty()) GTEST_SKIP() << why;
  // Bars stand at the 3-cell peak, nothing at 1 us.
  const int peak3 = static_cast<int>(x(3 * cellUs));
  const tool_tests::Rendering png = tool_tests::render(
      svgPath, dir.path("h.png"),
      {{peak3 - 5, 417}, {peak3 + 5, 417}, {static_cast<int>(x(1.0)), 417}}, dir);
  ASSERT_TRUE(png.ok) << png.problem;
  EXPECT_EQ(png.width, 900);
  EXPECT_EQ(png.height, 500);
  EXPECT_EQ(png.colours[0], "#4a6fa5");
  EXPECT_EQ(png.colours[1], "#4a6fa5");
  EXPECT_EQ(png.colours[2], "#ffffff");
}

TEST(VrxInspectCli, HistogramOfNoiseHasNoRecommendation) {
  ScratchDir dir;
  ASSERT_TRUE(writeFile(dir.path("noise.vrx"), noiseRecord(25'000'000, 0, 20'000, 6)));
  const RunResult r = inspect({"--histogram", dir.path("h.svg"), dir.path("noise.vrx")});
  EXPECT_EQ(r.status, 1);
  const tool_tests::SvgFile svg = tool_tests::readSvg(dir.path("h.svg"), dir);
  ASSERT_TRUE(svg.wellFormed) << svg.problem;
  EXPECT_TRUE(svg.byId.count("usual-2.5"));
  EXPECT_FALSE(svg.byId.count("recommended-2.5"));
  EXPECT_FALSE(svg.byId.count("peak-2"));
  if (const std::string why = tool_tests::renderingUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const tool_tests::Rendering png = tool_tests::render(dir.path("h.svg"), dir.path("h.png"), {}, dir);
  ASSERT_TRUE(png.ok) << png.problem;
  EXPECT_EQ(png.width, 900);
}

}  // namespace
}  // namespace brantor_tools
