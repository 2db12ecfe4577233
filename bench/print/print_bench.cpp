// Whole jobs through the print host as a user runs it (pxlprint, a process
// a job) beside Ghostscript's PCL XL colour device (gs -sDEVICE=pxlcolor
// -r600) printing the same pages described in PostScript, in one run:
//   text  40 lines of 11 pt text (about 2,000 characters) in a
//         Helvetica-like face (Liberation Sans; Ghostscript's Helvetica)
//   photo the same lines over a 1200 x 900 photograph at 480 x 360 pt
// each as 1, 10 and 100 pages (text also as 300), and for the print host with the printer's
// defaults and with the job settings that make it small (fonts=job for
// text, jpeg=1 for photographs). At the end a table gives each job's bytes
// and median wall time, and both as a ratio to Ghostscript's.
//
// Ghostscript is found on the PATH (`make bench` installs it); without it
// the print host's rows are measured alone.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "image_writer.h"
#include "median_reporter.h"

extern char** environ;

namespace {

constexpr int kLines = 40;
constexpr double kPageHeight = 842;  // A4, points
constexpr double kLeft = 57, kTop = 72, kLeading = 15.6;
constexpr int kPhotoWidth = 1200, kPhotoHeight = 900;
constexpr double kPhotoLeft = 57, kPhotoTop = 220, kPhotoBoxWidth = 480, kPhotoBoxHeight = 360;

std::string g_folder;      // the run's files and the host's state folder
std::string g_ghostscript;  // empty: not installed

// Forty lines of about fifty characters, the same on every page.
std::vector<std::string> PageLines() {
  static const char* const kWords[] = {"quarterly", "revenue", "grew",   "in",     "every",   "region",
                                       "while",     "costs",   "stayed", "flat",   "against", "the",
                                       "plan",      "and",     "orders", "for",    "printers", "rose"};
  std::vector<std::string> lines;
  size_t w = 0;
  for (int i = 0; i < kLines; ++i) {
    std::string line = std::to_string(i + 1) + ".";
    while (line.size() < 48) line += std::string(" ") + kWords[w++ % std::size(kWords)];
    lines.push_back(line);
  }
  return lines;
}

// A photograph-like picture: smooth light over the frame, edges and fine
// grain, as a camera gives; a JPEG at quality 90.
std::string WritePhoto() {
  std::vector<std::vector<uint8_t>> rows(kPhotoHeight, std::vector<uint8_t>(size_t(kPhotoWidth) * 3));
  unsigned seed = 12345;
  for (int y = 0; y < kPhotoHeight; ++y) {
    for (int x = 0; x < kPhotoWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = int(seed >> 29) - 4;
      const double u = double(x) / kPhotoWidth, v = double(y) / kPhotoHeight;
      const double sky = 0.5 + 0.5 * std::sin(6 * u + 3 * v), hill = v > 0.6 + 0.1 * std::sin(9 * u) ? 1.0 : 0.0;
      const int r = int(200 * sky * (1 - hill) + 60 * hill + 40 * u) + grain;
      const int g = int(170 * sky * (1 - hill) + 140 * hill + 30 * v) + grain;
      const int b = int(230 * (1 - hill) * (0.6 + 0.4 * sky) + 50 * hill) + grain;
      uint8_t* p = &rows[size_t(y)][size_t(x) * 3];
      p[0] = uint8_t(std::clamp(r, 0, 255));
      p[1] = uint8_t(std::clamp(g, 0, 255));
      p[2] = uint8_t(std::clamp(b, 0, 255));
    }
  }
  const std::string path = g_folder + "/photo.jpg";
  if (!imagewriter::WriteJpeg(path, kPhotoWidth, kPhotoHeight, 3, rows, 90)) return {};
  return path;
}

// The print host's document of `pages` pages.
std::string HostDocument(int pages, bool photo, const std::string& photoPath) {
  std::string doc = "document \"Benchmark\"\n";
  const std::vector<std::string> lines = PageLines();
  for (int p = 0; p < pages; ++p) {
    doc += "page paper=a4\n";
    if (photo) {
      doc += "image \"" + photoPath + "\" " + std::to_string(kPhotoLeft) + " " + std::to_string(kPhotoTop) + " " +
             std::to_string(kPhotoBoxWidth) + " " + std::to_string(kPhotoBoxHeight) + "\n";
    }
    doc += "font \"Liberation Sans\" 11\n";
    for (int i = 0; i < kLines; ++i) {
      doc += "text " + std::to_string(kLeft) + " " + std::to_string(kTop + i * kLeading) + " \"" + lines[size_t(i)] +
             "\"\n";
    }
  }
  return doc;
}

// The same pages in PostScript for Ghostscript (y up from the bottom).
std::string PostScript(int pages, bool photo, const std::string& photoPath) {
  std::string ps = "%!PS-Adobe-3.0\n<< /PageSize [595 842] >> setpagedevice\n";
  const std::vector<std::string> lines = PageLines();
  for (int p = 0; p < pages; ++p) {
    if (photo) {
      ps += "gsave " + std::to_string(kPhotoLeft) + " " +
            std::to_string(kPageHeight - kPhotoTop - kPhotoBoxHeight) + " translate " +
            std::to_string(kPhotoBoxWidth) + " " + std::to_string(kPhotoBoxHeight) +
            " scale /DeviceRGB setcolorspace\n<< /ImageType 1 /Width " + std::to_string(kPhotoWidth) +
            " /Height " + std::to_string(kPhotoHeight) + " /BitsPerComponent 8 /Decode [0 1 0 1 0 1] /ImageMatrix [" +
            std::to_string(kPhotoWidth) + " 0 0 -" + std::to_string(kPhotoHeight) + " 0 " +
            std::to_string(kPhotoHeight) + "] /DataSource (" + photoPath +
            ") (r) file /DCTDecode filter >> image grestore\n";
    }
    ps += "/Helvetica findfont 11 scalefont setfont\n";
    for (int i = 0; i < kLines; ++i) {
      ps += std::to_string(kLeft) + " " + std::to_string(kPageHeight - kTop - i * kLeading) + " moveto (" +
            lines[size_t(i)] + ") show\n";
    }
    ps += "showpage\n";
  }
  return ps;
}

// What the operating system counted for a finished child process.
struct Usage {
  double cpuSeconds = 0;  // user and system time
  long peakKib = 0;       // largest resident set
};

// Runs a program with its output on /dev/null; true when it exits with 0.
bool Run(const std::vector<std::string>& args, Usage* usage = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage ru {};
  if (::wait4(pid, &status, 0, &ru) != pid) return false;
  if (usage) {
    usage->cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                        double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    usage->peakKib = ru.ru_maxrss;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::uint64_t FileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
}

std::string WriteText(const std::string& name, const std::string& text) {
  const std::string path = g_folder + "/" + name;
  std::ofstream(path) << text;
  return path;
}

std::map<std::string, std::uint64_t> g_bytes;  // of each benchmark's job
std::map<std::string, std::vector<Usage>> g_usage;  // of each benchmark's runs

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median processor time of a benchmark's runs, in seconds.
double MedianCpu(const std::string& name) {
  std::vector<double> v;
  for (const Usage& u : g_usage[name]) v.push_back(u.cpuSeconds);
  return Median(v);
}

// The least processor time of a benchmark's runs, in seconds: the run
// that others' load slowed least.
double LeastCpu(const std::string& name) {
  double least = NAN;
  for (const Usage& u : g_usage[name]) least = std::isnan(least) ? u.cpuSeconds : std::min(least, u.cpuSeconds);
  return least;
}

// The largest peak resident set of a benchmark's runs, in KiB.
long PeakKib(const std::string& name) {
  long peak = 0;
  for (const Usage& u : g_usage[name]) peak = std::max(peak, u.peakKib);
  return peak;
}

void Measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& command,
             const std::string& output) {
  for (auto _ : state) {
    // Each job writes a new file, as a first print to a name does: neither
    // program pays for replacing the last run's file, and no run shares the
    // disk with the writing back of an earlier run's hundreds of megabytes.
    ::unlink(output.c_str());
    Usage usage;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = Run(command, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!ok) {
      state.SkipWithError("the job failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    g_usage[name].push_back(usage);
  }
  g_bytes[name] = FileBytes(output);
  state.counters["bytes"] = double(g_bytes[name]);
  ::unlink(output.c_str());
}

struct Row {
  std::string kind;      // "text", "photo"
  int pages;
  std::string settings;  // the host's command-line settings; empty: the printer's defaults
  std::string host, peer;  // benchmark names
};

std::vector<Row> Register(const std::string& photoPath) {
  std::vector<Row> rows;
  for (const char* kind : {"text", "photo"}) {
    const bool photo = std::string(kind) == "photo";
    // A long report as well: what a page costs when the job's fixed cost
    // weighs little.
    for (int pages : photo ? std::vector<int>{1, 10, 100} : std::vector<int>{1, 10, 100, 300}) {
      const std::string tag = std::string(kind) + "/" + std::to_string(pages);
      const std::string doc = WriteText(std::string(kind) + std::to_string(pages) + ".doc",
                                        HostDocument(pages, photo, photoPath));
      const std::string ps = WriteText(std::string(kind) + std::to_string(pages) + ".ps",
                                       PostScript(pages, photo, photoPath));
      // One page's cost is a small difference of the 1- and 10-page jobs'
      // times, and a text job's time is near the machine's noise: more runs
      // of those steady them. A hundred photographs take seconds a run.
      const int repetitions = photo && pages == 100 ? 3 : 11;
      const std::string peer = "BM_Ghostscript/" + tag;
      if (!g_ghostscript.empty()) {
        const std::string out = g_folder + "/gs-" + std::string(kind) + std::to_string(pages) + ".pxl";
        const std::vector<std::string> command = {g_ghostscript, "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                                  "--permit-file-read=" + g_folder + "/", "-sDEVICE=pxlcolor",
                                                  "-r600", "-sOutputFile=" + out, ps};
        benchmark::RegisterBenchmark(peer.c_str(), [=](benchmark::State& s) { Measure(s, peer, command, out); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions);
      }
      for (const std::string& settings : {std::string(), std::string(photo ? "jpeg=1" : "fonts=job")}) {
        const std::string name = "BM_PrintHost/" + tag + (settings.empty() ? "" : "/" + settings);
        const std::string out = g_folder + "/host-" + std::string(kind) + std::to_string(pages) +
                                (settings.empty() ? "" : "-small") + ".pxl";
        std::vector<std::string> command = {PXLPRINT_PATH, "--document", doc, "--output", out};
        if (!settings.empty()) {
          const size_t eq = settings.find('=');
          command.push_back("--" + settings.substr(0, eq));
          command.push_back(settings.substr(eq + 1));
        }
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { Measure(s, name, command, out); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(repetitions);
        rows.push_back(Row{kind, pages, settings, name, peer});
      }
    }
  }
  return rows;
}

std::string FindGhostscript() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    const size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, colon - at) + "/gs";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  char folder[] = "/tmp/pxl-print-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  g_folder = folder;
  // The host sets the sample printer up in its state folder at its first job.
  ::setenv("PXL_STATE_DIR", (g_folder + "/state").c_str(), 1);
  g_ghostscript = FindGhostscript();
  const std::string photo = WritePhoto();
  if (photo.empty()) return 1;
  // One job beforehand, so that no measured job sets the printer up.
  Run({PXLPRINT_PATH, "--document", WriteText("warm.doc", HostDocument(1, false, photo)), "--output",
       g_folder + "/warm.pxl"});

  const std::vector<Row> rows = Register(photo);
  // The runs of every job are interleaved, so that a change of the
  // machine's load during the run weighs on the print host's jobs and
  // Ghostscript's alike (a flag given on the command line still decides).
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  pxlbench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-22s %12s %10s %10s %10s %12s %10s %8s %8s\n", "job (pages, settings)", "host bytes", "host ms",
              "host cpu", "host KiB", "gs bytes", "gs ms", "bytes x", "time x");
  for (const Row& row : rows) {
    const std::string label = row.kind + " " + std::to_string(row.pages) + (row.settings.empty() ? "" : " " + row.settings);
    const auto ours = reporter.median(row.host, pxlbench::MedianReporter::kReal);
    const auto theirs = reporter.median(row.peer, pxlbench::MedianReporter::kReal);
    const double hostBytes = double(g_bytes[row.host]), gsBytes = double(g_bytes[row.peer]);
    std::printf("%-22s %12.0f %10.1f %10.1f %10ld", label.c_str(), hostBytes, ours ? *ours * 1000 : NAN,
                MedianCpu(row.host) * 1000, PeakKib(row.host));
    if (theirs && gsBytes > 0 && ours) {
      std::printf(" %12.0f %10.1f %8.2f %8.2f\n", gsBytes, *theirs * 1000, hostBytes / gsBytes, *ours / *theirs);
    } else {
      std::printf(" %12s %10s %8s %8s\n", "-", "-", "-", "-");
    }
  }

  // Per-page cost linearity and the driver's peak memory, for each kind of
  // job and its settings. One page's cost is what a page adds from 1 to 10
  // pages, (T10 - T1) / 9; the 100-page job's pages cost what it takes over
  // the job's fixed cost, T100 - (T1 - one page). The multiple of the two is
  // 100 for a cost exactly linear in pages. From the least processor time
  // of the host's process over the runs (steadier on a loaded machine than
  // wall time) and from the median wall times.
  std::printf("\n%-22s %12s %12s %12s %12s %12s %12s %10s\n", "pages' cost (settings)", "cpu ms/page",
              "cpu 100/1", "wall ms/page", "wall 100/1", "KiB 1 page", "KiB 100", "KiB 100/1");
  for (const Row& row : rows) {
    if (row.pages != 1) continue;
    std::map<int, std::string> at;  // pages: benchmark name
    for (const Row& other : rows) {
      if (other.kind == row.kind && other.settings == row.settings) at[other.pages] = other.host;
    }
    auto wall = [&](int pages) {
      const auto t = reporter.median(at[pages], pxlbench::MedianReporter::kReal);
      return t ? *t : NAN;
    };
    auto multiple = [](double t1, double t10, double t100, double* page) {
      *page = (t10 - t1) / 9;
      return (t100 - t1) / *page + 1;
    };
    double cpuPage = 0, wallPage = 0;
    const double cpuMultiple = multiple(LeastCpu(at[1]), LeastCpu(at[10]), LeastCpu(at[100]), &cpuPage);
    const double wallMultiple = multiple(wall(1), wall(10), wall(100), &wallPage);
    const std::string label = row.kind + (row.settings.empty() ? "" : " " + row.settings);
    std::printf("%-22s %12.2f %12.0f %12.2f %12.0f %12ld %12ld %10.2f\n", label.c_str(), cpuPage * 1000, cpuMultiple,
                wallPage * 1000, wallMultiple, PeakKib(at[1]), PeakKib(at[100]),
                double(PeakKib(at[100])) / double(std::max(1L, PeakKib(at[1]))));
  }
  if (g_ghostscript.empty()) std::printf("(Ghostscript is not installed: `make bench` installs it)\n");
  // PXL_BENCH_KEEP=1 keeps the run's documents and jobs, to profile a job
  // outside the benchmark.
  if (const char* keep = std::getenv("PXL_BENCH_KEEP"); keep && *keep == '1') {
    std::printf("(the run's files are kept in %s)\n", g_folder.c_str());
  } else {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  }
  return 0;
}
