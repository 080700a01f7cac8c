// The command line, run through the real program: exact standard output,
// standard error and exit status.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/vrx_builder.h"

namespace {

using Words = std::vector<std::string>;

// The usage line repeats the name the program was started by, so the expected text is built from
// that name. The rest is fixed and compared byte for byte, final newline included.
std::string usageFor(const std::string& invocationName) {
  return "Brantor v1.0 alpha.\n"
         "\n"
         "Usage: " + invocationName + " [options] input_file [input_file [...]]\n"
         "\n"
         "Options:\n"
         "  -i fmt       input format (vrx, adf, raw, mfm)\n"
         "  -o fmt       output format (udi, adf, img)\n"
         "  -O filename  output image file name\n"
         "  -T tracks    load only specified tracks (ex.: 0,40-79)\n"
         "  -S sides     load only specified sides (0, 1 or 'both' (default))\n"
         "  -h           show this help\n"
         "  -r n         use revolution n (1 - default, 0 - all revolutions if possible)\n"
         "  -w n         set bit window time, sec (0.000002 for DD, 0.000001 for HD)\n"
         "  -f n         force sample rate, Hz\n";
}

// The two complete standard outputs a table case can expect. A run that saves an image prints
// something else, so the saving test below compares its output itself.
enum class Out { kNothing, kUsage };

// One run and its whole visible result. All three results are compared exactly, so an extra
// message on standard error fails a case even when the status is right.
struct Case {
  Words args;  // after the program name
  Out out;
  std::string err;
  int status;
};

const std::string kNoInput = "No input files specified. Try '-h' for help.\n";

// GoogleTest builds a new fixture object for each test, so a file made in one test cannot satisfy
// a check in another.
class DriverTest : public ::testing::Test {
 protected:
  // The environment of the test run must not change how options are scanned.
  static void SetUpTestSuite() { ::unsetenv("POSIXLY_CORRECT"); }

  // Both captures hold track 0 on sides 0 and 1. The second name starts with a dash, so the same
  // valid content can be met once as a bundle of options and once, after "--", as a path.
  DriverTest() {
    VrxBuilder vrx;
    vrx.record(1000000, 0, 0, {{50, 50, 50}}).record(1000000, 0, 1, {{50}});
    vrx.writeFile(dir.file("good.vrx"));
    vrx.writeFile(dir.file("-dash.vrx"));
    dir.writeFile("notvrx.txt", "hello, world");
  }

  // Runs the program in the temporary directory, so relative names are its files.
  ProcessResult run(const Words& args, ProcessOptions options = {}) {
    // The program's path becomes argv[0], which is why expectCase looks for BRANTOR_BIN in the
    // usage line.
    Words argv{BRANTOR_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    // The options were taken by value, so setting the directory here leaves the caller's copy
    // alone and overrides any directory it had set.
    options.workDir = dir.path();
    return runProcess(argv, options);
  }

  void expectCase(const Case& c, const ProcessOptions& options = {}) {
    std::string described;
    // Brackets keep empty words visible in a failure message: {"-T", "", "good.vrx"} is shown as "
    // [-T] [] [good.vrx]".
    for (const std::string& word : c.args) described += " [" + word + "]";
    ProcessResult result = run(c.args, options);
    // Usage is expected on standard output whatever the status: "-x" prints it there too and still
    // ends with 1.
    EXPECT_EQ(result.out, c.out == Out::kUsage ? usageFor(BRANTOR_BIN) : "") << described;
    EXPECT_EQ(result.err, c.err) << described;
    EXPECT_EQ(result.exitStatus, c.status) << described;
  }

  TempDir dir;
};

// Runs the binary through a symbolic link, so the invoked name and the real path differ. It calls
// runProcess directly because run() fixes argv[0] to BRANTOR_BIN.
TEST_F(DriverTest, UsageTextNamesTheProgramAsInvoked) {
  ASSERT_EQ(::symlink(BRANTOR_BIN, dir.file("conv").c_str()), 0);
  ProcessOptions options;
  options.workDir = dir.path();
  ProcessResult result = runProcess({"./conv", "-h"}, options);
  EXPECT_EQ(result.out, usageFor("./conv"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.exitStatus, 0);
}

// Options take effect from left to right and the first error or "-h" decides the run. With "-w -1
// -i xyz" the bit window is reported, with the two swapped the input format is. A later valid
// value does not rescue an earlier wrong one, as "-S 3 -S 1" shows. In "-sh" the s takes no
// argument, so h is read as a second option.
TEST_F(DriverTest, HelpAndCommandLineErrors) {
  const Case cases[] = {
      {{}, Out::kNothing, kNoInput, 1},
      {{"-h"}, Out::kUsage, "", 0},
      {{"-i", "vrx", "-T", "1", "-O", "out.udi", "good.vrx", "-h"}, Out::kUsage, "", 0},
      {{"-sh"}, Out::kUsage, "", 0},
      {{"-i", "xyz", "-h"}, Out::kNothing, "Unknown input format.\n", 1},
      {{"-i", "VRX", "good.vrx"}, Out::kNothing, "Unknown input format.\n", 1},
      {{"-o", "UDI", "good.vrx"}, Out::kNothing, "Unknown output format.\n", 1},
      {{"-S", "Both", "good.vrx"}, Out::kNothing, "Wrong side specified.\n", 1},
      {{"-S", "3", "-S", "1", "good.vrx"}, Out::kNothing, "Wrong side specified.\n", 1},
      {{"-S", "1", "-S", "", "good.vrx"}, Out::kNothing, "Wrong side specified.\n", 1},
      {{"-x", "good.vrx"}, Out::kUsage, "", 1},
      {{"-x", "-i", "xyz"}, Out::kUsage, "", 1},
      {{"-dash.vrx"}, Out::kUsage, "", 1},  // -d is not an option
      {{"good.vrx", "-O"}, Out::kNothing, "Option -O requires an argument.\n", 1},
      {{"-m", "good.vrx"}, Out::kNothing, kNoInput, 1},  // -m takes the only path
      {{"-w", "-1e-6", "good.vrx"}, Out::kNothing, "Bit window must not be negative.\n", 1},
      {{"-w", "-inf", "good.vrx"}, Out::kNothing, "Bit window must not be negative.\n", 1},
      {{"-w", "-1", "-i", "xyz", "good.vrx"}, Out::kNothing,
       "Bit window must not be negative.\n", 1},
      {{"-i", "xyz", "-w", "-1", "good.vrx"}, Out::kNothing, "Unknown input format.\n", 1},
  };
  for (const Case& c : cases) expectCase(c);
}

// The option stands last, so no word is left to serve as its argument. The path before it is
// valid, which leaves the missing argument as the only possible error.
TEST_F(DriverTest, EveryOptionWithAnArgumentReportsItsMissingArgument) {
  // The std::string matters: a loop over the bare literal would also visit its terminating null
  // character and try an option without a letter.
  for (char letter : std::string("ioOTSaHrmwfl")) {
    std::string option = std::string("-") + letter;
    expectCase({{"good.vrx", option}, Out::kNothing,
                "Option " + option + " requires an argument.\n", 1});
  }
}

// Without -O nothing is saved, so a successful load ends silently with status 0. For repeated
// options the last one counts: "-i adf -i vrx" loads, although the ADF loader alone would fail.
// The bit window check rejects only values below zero, and neither -0 nor NaN compares less than
// zero.
TEST_F(DriverTest, OptionsThatLoadWithoutWriting) {
  const Case cases[] = {
      {{"good.vrx"}, Out::kNothing, "", 0},
      {{"-a", "x", "-H", "y", "-m", "z", "-l", "w", "-s", "good.vrx"}, Out::kNothing, "", 0},
      {{"-a", "-h", "good.vrx"}, Out::kNothing, "", 0},  // "-h" is -a's argument
      {{"-S", "both", "-S", "1", "-S", "0", "-S", "2", "good.vrx"}, Out::kNothing, "", 0},
      {{"-i", "adf", "-i", "vrx", "good.vrx"}, Out::kNothing, "", 0},
      {{"-T", "", "good.vrx"}, Out::kNothing, "", 0},  // loads, keeps no track
      {{"-T", "0,40-79", "-S", "0", "good.vrx"}, Out::kNothing, "", 0},
      {{"--", "-dash.vrx"}, Out::kNothing, "", 0},
      {{"-w", "-0", "good.vrx"}, Out::kNothing, "", 0},
      {{"-w", "abc", "good.vrx"}, Out::kNothing, "", 0},
      {{"-w", "nan", "good.vrx"}, Out::kNothing, "", 0},
      {{"-w", "1e999", "good.vrx"}, Out::kNothing, "", 0},
      // Numbers far beyond 32 bits are read without overflow.
      {{"-r", "99999999999999999999", "-f", "4000000000", "-m", "-99999999999", "-l",
        "18446744073709551616", "-T", "0-99999999999999", "good.vrx"},
       Out::kNothing, "", 0},
  };
  for (const Case& c : cases) expectCase(c);
}

// The status depends on whether at least one file loaded, not on whether a message appeared: the
// last case complains about notvrx.txt and still ends with 0. The loader runs once per file, hence
// two ADF lines for two paths.
TEST_F(DriverTest, LoaderFailuresEndWithStatusOne) {
  const std::string noTracks = "Image loader: No tracks loaded.\n";
  // Opening a FIFO for reading normally blocks until a writer appears, so a program that tried to
  // load this one would hang instead of reporting that it found no input.
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  const Case cases[] = {
      {{"missing.vrx"}, Out::kNothing,
       "Image loader: File/dir missing.vrx not found.\nImage loader: No input files found.\n", 1},
      {{"/dev/zero", "pipe"}, Out::kNothing, "Image loader: No input files found.\n", 1},
      {{"notvrx.txt"}, Out::kNothing, "Auto loader: Unknown file format notvrx.txt\n" + noTracks,
       1},
      {{"-i", "vrx", "notvrx.txt"}, Out::kNothing,
       "VRX: signature not found in file notvrx.txt\n" + noTracks, 1},
      {{"-i", "adf", "good.vrx", "notvrx.txt"}, Out::kNothing,
       "ADF loader isn't implemented yet.\nADF loader isn't implemented yet.\n" + noTracks, 1},
      {{"-i", "raw", "good.vrx"}, Out::kNothing, "RAW loader isn't implemented yet.\n" + noTracks,
       1},
      {{"-imfm", "good.vrx"}, Out::kNothing, "MFM loader isn't implemented yet.\n" + noTracks, 1},
      {{"notvrx.txt", "good.vrx"}, Out::kNothing,
       "Auto loader: Unknown file format notvrx.txt\n", 0},
  };
  for (const Case& c : cases) expectCase(c);
}

// The stub savers show which saver was picked through their messages. The last -o wins, and "-o
// adf" without -O never reaches a saver, so that run succeeds silently.
TEST_F(DriverTest, TheChosenSaverRunsOnlyWithAnOutputName) {
  const Case cases[] = {
      {{"good.vrx", "-o", "img", "-O", "out.img"}, Out::kNothing,
       "IMG saver isn't implemented yet.\n", 1},
      {{"-oadf", "-Oout.adf", "good.vrx"}, Out::kNothing, "ADF saver isn't implemented yet.\n", 1},
      {{"-o", "adf", "-o", "img", "-O", "x", "good.vrx"}, Out::kNothing,
       "IMG saver isn't implemented yet.\n", 1},
      {{"-o", "adf", "good.vrx"}, Out::kNothing, "", 0},
      // Without -o the saver follows the output name's extension.
      {{"good.vrx", "-O", "disk.adf"}, Out::kNothing, "ADF saver isn't implemented yet.\n", 1},
  };
  for (const Case& c : cases) expectCase(c);
  // The keyword struct is required, because the function stat hides the type of the same name. A
  // nonzero result from the call means that the refused save left no file behind.
  struct stat status;
  EXPECT_NE(::stat(dir.file("out.img").c_str(), &status), 0);
}

// The image itself is the saver's business; here only that the driver gets
// there with its settings: a path before the options, and -r keeping the low
// 8 bits (the captures have one revolution: 257 is 1, 258 is 2).
TEST_F(DriverTest, WritesTheImageWithTheOptionsAfterThePath) {
  // Only the start of the message is compared, so this test does not depend on the details printed
  // after it.
  const std::string saved = "UDI: Image saved, ";
  struct {
    Words args;
    int status;
  } const cases[] = {
      {{"good.vrx", "-O", "a.udi"}, 0},
      {{"good.vrx", "-r", "257", "-O", "b.udi"}, 0},
      {{"good.vrx", "-r", "258", "-O", "c.udi"}, 1},
  };
  for (const auto& c : cases) {
    ProcessResult result = run(c.args);
    // Every case must end with its image name, since the last word is taken as the file to look
    // for.
    std::string output = dir.file(c.args.back());
    struct stat status;
    EXPECT_EQ(result.exitStatus, c.status) << output;
    // Comparing two truth values checks both directions: the message must be there when status 0
    // is expected and must be absent when 1 is. The next check treats the file the same way.
    EXPECT_EQ(result.out.rfind(saved, 0) == 0, c.status == 0) << result.out;
    EXPECT_EQ(::stat(output.c_str(), &status) == 0, c.status == 0) << output;
  }
}

// The output name and a loadable input come before "-h", yet help still ends the run before any
// image is written.
TEST_F(DriverTest, HelpWritesNoImage) {
  expectCase({{"-O", "out.udi", "good.vrx", "-h"}, Out::kUsage, "", 0});
  struct stat status;
  EXPECT_NE(::stat(dir.file("out.udi").c_str(), &status), 0);
}

// The same words are run twice. With the variable set, scanning stops at good.vrx and the four
// words after it are taken as paths, each reported as missing, while good.vrx still loads and
// gives status 0. Without it the words after the path are options again and the IMG saver is
// reached.
TEST_F(DriverTest, PosixlyCorrectEndsTheOptionsAtTheFirstPath) {
  const Words args{"good.vrx", "-o", "img", "-O", "out.img"};
  ProcessOptions posix;
  posix.environment = {{"POSIXLY_CORRECT", "1"}};
  expectCase({args, Out::kNothing,
              "Image loader: File/dir -o not found.\n"
              "Image loader: File/dir img not found.\n"
              "Image loader: File/dir -O not found.\n"
              "Image loader: File/dir out.img not found.\n",
              0},
             posix);
  expectCase({args, Out::kNothing, "IMG saver isn't implemented yet.\n", 1});
}

}  // namespace
